// Robot recall and false positives: reads agent strings (one a line) from the files
// named, each after a label "robots" or "browsers", matches each against the robot list
// the program uses (agents/robot_list), and prints per file how many were flagged, and
// every browser agent that was. Built against the Release core by bench/robot_recall.sh.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "agents/robot_list.h"
#include "base/settings.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: robot_recall LIST robots|browsers FILE ...\n");
    return 2;
  }
  char reason[256];
  if (robot_list_load(argv[1], reason, sizeof reason) != list_load::loaded) {
    std::fprintf(stderr, "%s: %s\n", argv[1], reason);
    return 1;
  }
  int ai_patterns = 0;
  for (int i = 0; i < robot_pattern_count(); ++i) ai_patterns += robot_pattern_at(i).ai ? 1 : 0;
  std::printf("list: %d patterns, %d tagged ai-crawler\n", robot_pattern_count(), ai_patterns);
  int status = 0;
  for (int a = 2; a + 1 < argc; a += 2) {
    const bool robots = std::strcmp(argv[a], "robots") == 0;
    std::ifstream in(argv[a + 1]);
    std::string agent;
    long total = 0, flagged = 0, ai = 0;
    while (std::getline(in, agent)) {
      if (agent.empty()) continue;
      ++total;
      const int p = robot_match(agent.substr(0, 511));
      if (p < 0) continue;
      ++flagged;
      if (robot_pattern_at(p).ai) ++ai;
      if (!robots) std::printf("  flagged browser: %s (by %s)\n", agent.c_str(), robot_pattern_at(p).name);
    }
    std::printf("%s %s: %ld agents, %ld flagged as robots (%.1f %%), %ld of them as AI crawlers\n",
                argv[a], argv[a + 1], total, flagged, total ? 100.0 * flagged / total : 0.0, ai);
    if (!robots && flagged != 0) status = 3;
  }
  return status;
}
