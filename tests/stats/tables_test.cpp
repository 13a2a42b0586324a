#include "stats/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/pieces.h"
#include "base/settings.h"
#include "base/nlist.h"

namespace {

template <typename Node>
std::vector<std::string> chain_names(const node_table<Node>& table, int bucket) {
  std::vector<std::string> names;
  for (const Node* n = table.bucket[bucket]; n != nullptr; n = n->next) names.push_back(n->name);
  return names;
}

template <typename Node>
size_t entry_count(const node_table<Node>& table) {
  size_t n = 0;
  for (int b = 0; b < hash_buckets; ++b) {
    for (const Node* e = table.bucket[b]; e != nullptr; e = e->next) ++n;
  }
  return n;
}

class TablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_verbosity_ = verbosity;
    verbosity = 1;
    FreeAll();
  }
  void TearDown() override {
    FreeAll();
    nlist_free(&hide_site_list);
    nlist_free(&hide_url_list);
    nlist_free(&hide_ref_list);
    nlist_free(&hide_agent_list);
    verbosity = saved_verbosity_;
  }
  static void FreeAll() { empty_all_tables(); }
  uint64_t counter_ = 0;
  int saved_verbosity_ = 0;
};

TEST(NameHash, SignedBytesAndLowElevenBits) {
  EXPECT_EQ(name_hash(""), 0);
  // 'a'*31 + 'b' = 97*31 + 98 = 3105; 3105 mod 2048 = 1057
  EXPECT_EQ(name_hash("ab"), 1057);
  // 0xE9 counts as -23: -23*31 + 97 = -616, which is 1432 mod 2048
  // (an unsigned reading would give 233*31 + 97 = 7320, i.e. bucket 1176).
  EXPECT_EQ(name_hash("\xe9" "a"), 1432);
}

// The hash takes four bytes a step; every length (each remainder of four) and signed
// bytes anywhere must give the byte-by-byte value, and a key the same hash.
TEST(NameHash, FourBytesAStepGiveTheByteByByteValue) {
  const std::string text = "Ab\xe9z-\x80q.example\xff/9";
  for (size_t length = 0; length <= text.size(); ++length) {
    SCOPED_TRACE(length);
    const std::string name = text.substr(0, length);
    uint32_t h = 0;
    for (char c : name) h = h * 31u + static_cast<uint32_t>(static_cast<signed char>(c));
    EXPECT_EQ(chain_hash(name.data(), name.size()), h);
    EXPECT_EQ(name_hash(name.c_str()), static_cast<int>(h % 2048));
    EXPECT_EQ(unode_key(name.c_str()).hash, h);
    EXPECT_EQ(unode_key(name.c_str()).length, length);
  }
}

// The move with the hash of sixteen bytes a step: every length around the blocks,
// sources at and behind the destination (closer than a block too), and fields that end
// right behind the name or well after it. The name arrives whole, its hash is the
// byte-by-byte one, and nothing is written at or past the field's end.
TEST(NameHash, MovesInAFieldGiveTheChainHash) {
  std::string text;
  for (int i = 0; i < 80; ++i) text += static_cast<char>((i * 37 + 11) % 256 - 128);
  for (size_t length = 0; length <= 70; ++length) {
    const std::string name = text.substr(0, length);
    const uint64_t expected = chain_hash(name.data(), name.size());
    for (size_t offset : {0u, 1u, 4u, 17u}) {
      for (size_t room : {0u, 1u, 15u, 40u}) {
        SCOPED_TRACE(testing::Message() << length << " " << offset << " " << room);
        std::vector<char> buffer(offset + length + room + 16, '#');
        std::memcpy(buffer.data() + offset, name.data(), length);
        const char* field_end = buffer.data() + offset + length + room;
        EXPECT_EQ(move_hashing_in_field(buffer.data(), buffer.data() + offset, length, field_end),
                  expected);
        EXPECT_EQ(std::string(buffer.data(), length), name);
        for (const char* p = field_end; p < buffer.data() + buffer.size(); ++p) ASSERT_EQ(*p, '#');
      }
    }
  }
}

TEST_F(TablesTest, SameSiteTwiceIsOneEntryCountedOnce) {
  ASSERT_EQ(hnode_add("host.example", flag_plain, 1, 1, 100, counter_, site_table), 0);
  ASSERT_EQ(hnode_add("host.example", flag_plain, 1, 0, 50, counter_, site_table), 0);
  EXPECT_EQ(counter_, 1u);
  ASSERT_EQ(entry_count(site_table), 1u);
  const hnode* n = site_table.bucket[name_hash("host.example")];
  ASSERT_NE(n, nullptr);
  EXPECT_STREQ(n->name, "host.example");
  EXPECT_EQ(n->flag, flag_plain);
  EXPECT_EQ(n->count, 2u);
  EXPECT_EQ(n->files, 1u);
  EXPECT_EQ(n->bytes, 150.0);
}

TEST_F(TablesTest, GroupAndPlainEntriesOfOneNameAreDistinct) {
  ASSERT_EQ(hnode_add("*.example", flag_group, 1, 1, 10, counter_, site_table), 0);
  EXPECT_EQ(counter_, 0u);
  ASSERT_EQ(hnode_add("*.example", flag_plain, 1, 0, 20, counter_, site_table), 0);
  EXPECT_EQ(counter_, 1u);
  ASSERT_EQ(hnode_add("*.example", flag_group, 1, 0, 5, counter_, site_table), 0);
  EXPECT_EQ(counter_, 1u);

  const int b = name_hash("*.example");
  ASSERT_EQ(chain_names(site_table, b), (std::vector<std::string>{"*.example", "*.example"}));
  const hnode* plain = site_table.bucket[b];
  const hnode* group = plain->next;
  EXPECT_EQ(plain->flag, flag_plain);
  EXPECT_EQ(plain->count, 1u);
  EXPECT_EQ(group->flag, flag_group);
  EXPECT_EQ(group->count, 2u);
  EXPECT_EQ(group->bytes, 15.0);
}

TEST_F(TablesTest, HiddenEntriesStayHiddenAndGroupsAreNeverHidden) {
  ASSERT_EQ(nlist_add("*.hidden.org", &hide_site_list), 0);
  ASSERT_EQ(hnode_add("a.hidden.org", flag_plain, 1, 0, 0, counter_, site_table), 0);
  ASSERT_EQ(hnode_add("a.hidden.org", flag_plain, 1, 0, 0, counter_, site_table), 0);
  ASSERT_EQ(hnode_add("*.hidden.org", flag_group, 1, 0, 0, counter_, site_table), 0);
  // Saved as hidden: stays hidden without a Hide pattern; later plain adds join it.
  ASSERT_EQ(hnode_add("shown.com", flag_hidden, 3, 0, 0, counter_, site_table), 0);
  ASSERT_EQ(hnode_add("shown.com", flag_plain, 1, 0, 0, counter_, site_table), 0);
  EXPECT_EQ(counter_, 2u);
  ASSERT_EQ(entry_count(site_table), 3u);

  const hnode* a = site_table.bucket[name_hash("a.hidden.org")];
  EXPECT_EQ(a->flag, flag_hidden);
  EXPECT_EQ(a->count, 2u);
  const hnode* g = site_table.bucket[name_hash("*.hidden.org")];
  EXPECT_EQ(g->flag, flag_group);
  const hnode* s = site_table.bucket[name_hash("shown.com")];
  EXPECT_EQ(s->flag, flag_hidden);
  EXPECT_EQ(s->count, 4u);
}

TEST_F(TablesTest, EachKindUsesItsOwnHideList) {
  ASSERT_EQ(nlist_add("/private*", &hide_url_list), 0);
  ASSERT_EQ(nlist_add("spider", &hide_agent_list), 0);
  ASSERT_EQ(nlist_add("*.local", &hide_ref_list), 0);
  char ref[] = "http://intra.local";
  ASSERT_EQ(unode_add("/private/a", flag_plain, 1, 10, counter_, url_table), 0);
  ASSERT_EQ(anode_add("webspider/1.0", flag_plain, 1, counter_, agent_table), 0);
  ASSERT_EQ(rnode_add(ref, flag_plain, 1, counter_, ref_table), 0);
  ASSERT_EQ(hnode_add("/private/a", flag_plain, 1, 0, 0, counter_, site_table), 0);
  EXPECT_EQ(url_table.bucket[name_hash("/private/a")]->flag, flag_hidden);
  EXPECT_EQ(agent_table.bucket[name_hash("webspider/1.0")]->flag, flag_hidden);
  EXPECT_EQ(ref_table.bucket[name_hash("http://intra.local")]->flag, flag_hidden);
  EXPECT_EQ(site_table.bucket[name_hash("/private/a")]->flag, flag_plain);
  EXPECT_EQ(counter_, 4u);
}

TEST_F(TablesTest, DashUrlsAndAgentsArePassedOver) {
  EXPECT_EQ(unode_add("-", flag_plain, 1, 10, counter_, url_table), 0);
  EXPECT_EQ(unode_add("-x", flag_group, 1, 10, counter_, url_table), 0);
  EXPECT_EQ(anode_add("-", flag_plain, 1, counter_, agent_table), 0);
  EXPECT_EQ(counter_, 0u);
  EXPECT_EQ(entry_count(url_table), 0u);
  EXPECT_EQ(entry_count(agent_table), 0u);
}

TEST_F(TablesTest, DashReferrersBecomeDirectRequests) {
  char dash[32] = "-";
  char dash_more[32] = "-something";
  ASSERT_EQ(rnode_add(dash, flag_plain, 1, counter_, ref_table), 0);
  ASSERT_EQ(rnode_add(dash_more, flag_plain, 1, counter_, ref_table), 0);
  EXPECT_STREQ(dash, "- (Direct Request)");
  EXPECT_STREQ(dash_more, "- (Direct Request)");
  EXPECT_EQ(counter_, 1u);
  ASSERT_EQ(entry_count(ref_table), 1u);
  const rnode* n = ref_table.bucket[name_hash("- (Direct Request)")];
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->flag, flag_plain);
  EXPECT_EQ(n->count, 2u);
}

TEST_F(TablesTest, NamesBeyondTheLimitAreCutWithWarning) {
  struct Kind {
    const char* tag;
    size_t limit;
    // adds the name and returns the stored name of the entry it landed in
    std::string (*add)(const std::string&, uint64_t&);
  };
  const Kind kinds[] = {
      {"[new_hnode]", hnode_name_limit,
       [](const std::string& s, uint64_t& c) {
         EXPECT_EQ(hnode_add(s.c_str(), flag_plain, 1, 0, 0, c, site_table), 0);
         return std::string(site_table.bucket[name_hash(s.substr(0, hnode_name_limit).c_str())]->name);
       }},
      {"[new_unode]", unode_name_limit,
       [](const std::string& s, uint64_t& c) {
         EXPECT_EQ(unode_add(s.c_str(), flag_plain, 1, 0, c, url_table), 0);
         return std::string(url_table.bucket[name_hash(s.substr(0, unode_name_limit).c_str())]->name);
       }},
      {"[new_rnode]", rnode_name_limit,
       [](const std::string& s, uint64_t& c) {
         std::vector<char> buffer(s.begin(), s.end());
         buffer.push_back('\0');
         EXPECT_EQ(rnode_add(buffer.data(), flag_plain, 1, c, ref_table), 0);
         return std::string(ref_table.bucket[name_hash(s.substr(0, rnode_name_limit).c_str())]->name);
       }},
      {"[new_anode]", anode_name_limit,
       [](const std::string& s, uint64_t& c) {
         EXPECT_EQ(anode_add(s.c_str(), flag_plain, 1, c, agent_table), 0);
         return std::string(agent_table.bucket[name_hash(s.substr(0, anode_name_limit).c_str())]->name);
       }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.tag);
    const std::string exact(k.limit, 'e');
    const std::string longer = std::string(k.limit, 'l') + "X";

    testing::internal::CaptureStderr();
    EXPECT_EQ(k.add(exact, counter_), exact);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    EXPECT_EQ(k.add(longer, counter_), std::string(k.limit, 'l'));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(k.tag) + " Warning: String exceeds storage size\n");
  }
  EXPECT_EQ(counter_, 8u);
}

TEST_F(TablesTest, LongNameIsCutBeforeLookupSoItWarnsOnce) {
  const std::string group = "*" + std::string(69, 'g');  // a 70-character Group pattern
  testing::internal::CaptureStderr();
  ASSERT_EQ(hnode_add(group.c_str(), flag_group, 1, 1, 10, counter_, site_table), 0);
  ASSERT_EQ(hnode_add(group.c_str(), flag_group, 1, 0, 20, counter_, site_table), 0);
  // The same first 64 characters are the same entry.
  ASSERT_EQ(hnode_add(group.substr(0, 64).c_str(), flag_group, 1, 0, 0, counter_, site_table), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[new_hnode] Warning: String exceeds storage size\n");
  ASSERT_EQ(entry_count(site_table), 1u);
  const hnode* n = site_table.bucket[name_hash(group.substr(0, 64).c_str())];
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(std::string(n->name), group.substr(0, 64));
  EXPECT_EQ(n->count, 3u);
  EXPECT_EQ(n->bytes, 30.0);
  EXPECT_EQ(counter_, 0u);

  verbosity = 0;
  testing::internal::CaptureStderr();
  ASSERT_EQ(anode_add(group.c_str(), flag_plain, 1, counter_, agent_table), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(TablesTest, ChainsWalkNewestFirst) {
  // "Ab" and "BC" have the same full hash (65*31+98 == 66*31+67), so they share a
  // bucket and also collide in the lookup index.
  ASSERT_EQ(name_hash("Ab"), name_hash("BC"));
  ASSERT_EQ(anode_add("Ab", flag_plain, 1, counter_, agent_table), 0);
  ASSERT_EQ(anode_add("BC", flag_plain, 1, counter_, agent_table), 0);
  ASSERT_EQ(anode_add("Ab", flag_plain, 1, counter_, agent_table), 0);
  EXPECT_EQ(chain_names(agent_table, name_hash("Ab")), (std::vector<std::string>{"BC", "Ab"}));
  EXPECT_EQ(agent_table.bucket[name_hash("Ab")]->next->count, 2u);
  EXPECT_EQ(counter_, 2u);
}

// "EJEKSD]" and "EJEKSD]b" have the same full hash (h * 31 + 'b' == h modulo 2^32), so
// each is looked up in the other's index slot: only the names, to their ends, tell
// them apart, in whichever order they come.
TEST_F(TablesTest, NameAndItselfPlusACharacterWithOneHashStayApart) {
  const std::string shorter = "EJEKSD]";
  const std::string longer = shorter + "b";
  ASSERT_EQ(hnode_key(shorter.c_str()).hash, hnode_key(longer.c_str()).hash);
  for (const auto& [first, second] : {std::pair{shorter, longer}, std::pair{longer, shorter}}) {
    SCOPED_TRACE(first + " first");
    FreeAll();
    counter_ = 0;
    for (const std::string* name : {&first, &second, &first, &second})
      ASSERT_EQ(hnode_add(name->c_str(), flag_plain, 1, 1, 10, counter_, site_table), 0);
    EXPECT_EQ(counter_, 2u);
    std::vector<std::string> names = chain_names(site_table, name_hash(shorter.c_str()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{shorter, longer}));
    for (const hnode* n = site_table.bucket[name_hash(shorter.c_str())]; n != nullptr; n = n->next)
      EXPECT_EQ(n->count, 2u) << n->name;
  }
}

TEST_F(TablesTest, ReleaseEmptiesAndTableStaysUsable) {
  unode_table_empty(url_table);  // empty table: nothing to do
  EXPECT_EQ(entry_count(url_table), 0u);
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(unode_add(("/page" + std::to_string(i)).c_str(), flag_plain, 1, 1, counter_, url_table), 0);
  }
  unode_table_empty(url_table);
  EXPECT_EQ(entry_count(url_table), 0u);
  counter_ = 0;
  ASSERT_EQ(unode_add("/page7", flag_plain, 1, 5, counter_, url_table), 0);
  ASSERT_EQ(unode_add("/page7", flag_plain, 1, 5, counter_, url_table), 0);
  EXPECT_EQ(counter_, 1u);
  ASSERT_EQ(entry_count(url_table), 1u);
  EXPECT_EQ(url_table.bucket[name_hash("/page7")]->count, 2u);
}

// The entry an add found last goes with its table: the same name added after the
// release is a new entry of its own, in every kind of table.
TEST_F(TablesTest, TheLastEntryFoundGoesWithTheRelease) {
  ASSERT_EQ(hnode_add("again.example", flag_plain, 1, 1, 10, counter_, day_site_table), 0);
  ASSERT_EQ(unode_add("/again", flag_plain, 1, 10, counter_, url_table), 0);
  ASSERT_EQ(anode_add("Agent/1", flag_plain, 1, counter_, agent_table), 0);
  hnode_table_empty(day_site_table);
  unode_table_empty(url_table);
  anode_table_empty(agent_table);
  counter_ = 0;
  ASSERT_EQ(hnode_add("again.example", flag_plain, 1, 1, 10, counter_, day_site_table), 0);
  ASSERT_EQ(unode_add("/again", flag_plain, 1, 10, counter_, url_table), 0);
  ASSERT_EQ(anode_add("Agent/1", flag_plain, 1, counter_, agent_table), 0);
  EXPECT_EQ(counter_, 3u);
  ASSERT_EQ(entry_count(day_site_table), 1u);
  ASSERT_EQ(entry_count(url_table), 1u);
  ASSERT_EQ(entry_count(agent_table), 1u);
  EXPECT_EQ(day_site_table.bucket[name_hash("again.example")]->count, 1u);
  EXPECT_EQ(url_table.bucket[name_hash("/again")]->count, 1u);
  EXPECT_EQ(agent_table.bucket[name_hash("Agent/1")]->count, 1u);
}

// With warming off (a single processor), a table that grows into blocks and slot
// arrays of huge pages makes none of them ready ahead: no memory is touched that the
// fill does not use. With it on, the next block is made ready once the blocks reach
// that size. Each case fills a table of its own, since emptying keeps the blocks.
TEST_F(TablesTest, NothingIsMadeReadyAheadWithoutWarming) {
  const std::string tail(100, 'p');
  piece_set_warming(false);
  for (int i = 0; i < 40000; ++i)
    ASSERT_EQ(unode_add(("/" + std::to_string(i) + tail).c_str(), flag_plain, 1, 1, counter_,
                        url_table),
              0);
  EXPECT_EQ(url_table.index.arena.ahead, nullptr);
  EXPECT_EQ(url_table.index.next_slots, nullptr);
  piece_set_warming(true);
  if (!piece_mapped(piece_unit)) return;
  for (int i = 0; i < 40000; ++i) {
    std::string name = "http://" + std::to_string(i) + tail;
    ASSERT_EQ(rnode_add(&name[0], flag_plain, 1, counter_, ref_table), 0);
  }
  EXPECT_NE(ref_table.index.arena.ahead, nullptr);
}

// Names of every length around the four-byte steps of the hash, with bytes above
// 0x7f (signed in the hash), land in their chain and are found again; a prefetch of
// a name changes nothing.
TEST_F(TablesTest, SignedBytesOfAnyLengthLandInTheirChain) {
  const std::string pattern = "\xe9x\xfc\x80yz\xff\xc4w";
  for (size_t length = 1; length <= pattern.size(); ++length) {
    const std::string name = pattern.substr(0, length);
    hnode_prefetch(name.c_str(), site_table);
    ASSERT_EQ(hnode_add(name.c_str(), flag_plain, 1, 0, 0, counter_, site_table), 0);
    ASSERT_EQ(hnode_add(name.c_str(), flag_plain, 1, 0, 0, counter_, site_table), 0);
    const hnode* head = site_table.bucket[name_hash(name.c_str())];
    ASSERT_NE(head, nullptr) << length;
    EXPECT_EQ(head->name, name) << length;
    EXPECT_EQ(head->count, 2u) << length;
  }
  EXPECT_EQ(counter_, static_cast<uint64_t>(pattern.size()));
}

// A release keeps the index and the arena for the next fill; nothing of the old fill
// may show through: the same names again are new entries (a stale index slot would
// find the old record, whose memory now holds the same name again), and a smaller or a
// larger fill after a release works as well.
TEST_F(TablesTest, RefillsAfterReleaseStartFromNothing) {
  auto name_of = [](int i) { return "site" + std::to_string(i) + ".example"; };
  for (int fill : {5000, 5000, 10, 20000, 5000}) {
    SCOPED_TRACE(fill);
    counter_ = 0;
    for (int i = 0; i < fill; ++i) {
      ASSERT_EQ(hnode_add(name_of(i).c_str(), flag_plain, 1, 0, 1, counter_, day_site_table), 0);
    }
    ASSERT_EQ(hnode_add(name_of(0).c_str(), flag_plain, 1, 0, 1, counter_, day_site_table), 0);
    EXPECT_EQ(counter_, static_cast<uint64_t>(fill));
    ASSERT_EQ(entry_count(day_site_table), static_cast<size_t>(fill));
    for (int i = 0; i < fill; ++i) {
      const hnode* n = day_site_table.bucket[name_hash(name_of(i).c_str())];
      while (n != nullptr && name_of(i) != n->name) n = n->next;
      ASSERT_NE(n, nullptr) << i;
      ASSERT_EQ(n->count, i == 0 ? 2u : 1u) << i;
    }
    hnode_table_empty(day_site_table);
    hnode_table_empty(day_site_table);  // a second release of the empty table
    EXPECT_EQ(entry_count(day_site_table), 0u);
  }
}

// The keyed adds and prefetch give what the plain ones give: the same chains, records,
// flags, counters and warnings; a key describes the name as the table stores it.
TEST_F(TablesTest, KeyedAddsMatchPlainAdds) {
  ASSERT_EQ(nlist_add("*.hidden.org", &hide_site_list), 0);
  ASSERT_EQ(nlist_add("bot", &hide_agent_list), 0);
  struct Case {
    char kind;  // h, u, r, a
    std::string name;
    int flag;
  };
  const std::string long_name = std::string(300, 'n') + "\xe9";
  const std::vector<Case> cases = {
      {'h', "a.example", flag_plain},      {'h', "a.example", flag_plain},
      {'h', "a.example", flag_group},      {'h', "x.hidden.org", flag_plain},
      {'h', "\xe9t\xfc.de", flag_plain},   {'h', long_name, flag_plain},
      {'h', long_name.substr(0, 64), flag_plain},
      {'u', "/index.html", flag_plain},    {'u', "/index.html", flag_plain},
      {'u', "-", flag_plain},              {'u', long_name, flag_group},
      {'r', "-", flag_plain},              {'r', "-other", flag_plain},
      {'r', "- (Direct Request)", flag_plain}, {'r', "http://ref.example/", flag_plain},
      {'r', long_name, flag_plain},
      {'a', "Mozilla/5.0", flag_plain},    {'a', "somebot/1", flag_plain},
      {'a', "-", flag_plain},              {'a', long_name, flag_plain},
  };
  struct Outcome {
    std::vector<std::string> walk;  // every entry of every table in walk order
    uint64_t counter = 0;
    std::string warnings;
    std::vector<std::string> buffers;  // the referrer buffers after the adds
  };
  auto describe = [](const auto& table, char kind, std::vector<std::string>& walk) {
    for (int b = 0; b < hash_buckets; ++b) {
      for (auto* n = table.bucket[b]; n != nullptr; n = n->next) {
        walk.push_back(std::string(1, kind) + std::to_string(b) + " " + n->name + " " +
                       std::to_string(n->flag) + " " + std::to_string(n->count));
      }
    }
  };
  auto run = [&](bool keyed) {
    Outcome out;
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
      std::vector<char> buffer(c.name.begin(), c.name.end());
      buffer.resize(std::max<size_t>(buffer.size() + 1, 19), '\0');
      char* name = buffer.data();
      switch (c.kind) {
        case 'h':
          if (keyed) {
            const name_key key = hnode_key(name);
            hnode_prefetch(name, key, site_table);
            EXPECT_EQ(hnode_add(name, key, c.flag, 1, 1, 2, out.counter, site_table), 0);
          } else {
            EXPECT_EQ(hnode_add(name, c.flag, 1, 1, 2, out.counter, site_table), 0);
          }
          break;
        case 'u':
          EXPECT_EQ(keyed ? unode_add(name, unode_key(name), c.flag, 1, 2, out.counter, url_table)
                          : unode_add(name, c.flag, 1, 2, out.counter, url_table),
                    0);
          break;
        case 'r':
          EXPECT_EQ(keyed ? rnode_add(name, rnode_key(name), c.flag, 1, out.counter, ref_table)
                          : rnode_add(name, c.flag, 1, out.counter, ref_table),
                    0);
          out.buffers.push_back(name);
          break;
        case 'a':
          EXPECT_EQ(keyed ? anode_add(name, anode_key(name), c.flag, 1, out.counter, agent_table)
                          : anode_add(name, c.flag, 1, out.counter, agent_table),
                    0);
          break;
      }
    }
    out.warnings = testing::internal::GetCapturedStderr();
    describe(site_table, 'h', out.walk);
    describe(url_table, 'u', out.walk);
    describe(ref_table, 'r', out.walk);
    describe(agent_table, 'a', out.walk);
    FreeAll();
    return out;
  };
  const Outcome plain = run(false);
  const Outcome keyed = run(true);
  EXPECT_EQ(keyed.walk, plain.walk);
  EXPECT_EQ(keyed.counter, plain.counter);
  EXPECT_EQ(keyed.warnings, plain.warnings);
  EXPECT_EQ(keyed.buffers, plain.buffers);
  // The plain run itself is as expected, so the comparison compares something.
  EXPECT_EQ(plain.counter, 11u);
  EXPECT_EQ(plain.buffers.front(), "- (Direct Request)");
  EXPECT_NE(plain.warnings.find("[new_rnode]"), std::string::npos);

  // Keys: the stored length, whether the name was cut, the chain hash of what is stored.
  struct KeyCase {
    name_key (*key)(const char*);
    const char* name;
    std::string stored;
    bool cut;
  };
  const KeyCase keys[] = {
      {hnode_key, long_name.c_str(), long_name.substr(0, hnode_name_limit), true},
      {unode_key, long_name.c_str(), long_name.substr(0, unode_name_limit), true},
      {rnode_key, long_name.c_str(), long_name.substr(0, rnode_name_limit), true},
      {anode_key, "\xe9t\xfc", "\xe9t\xfc", false},
      {rnode_key, "-anything", "- (Direct Request)", false},
      {hnode_key, "-anything", "-anything", false},
  };
  for (const KeyCase& k : keys) {
    SCOPED_TRACE(k.stored);
    const name_key key = k.key(k.name);
    EXPECT_EQ(key.length, k.stored.size());
    EXPECT_EQ(key.cut, k.cut);
    EXPECT_EQ(static_cast<int>(key.hash & (hash_buckets - 1)), name_hash(k.stored.c_str()));
    EXPECT_EQ(key.hash, k.key(k.stored.c_str()).hash);
  }
  const name_key none = hnode_key(nullptr);
  EXPECT_EQ(none.hash, 0u);
  EXPECT_EQ(none.length, 0u);
}

TEST_F(TablesTest, ManyDistinctNamesStayConsistent) {
  constexpr int names = 200000;
  auto name_of = [](int i) { return std::to_string(i % 251) + ".host" + std::to_string(i) + ".net"; };
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < names; ++i) {
      ASSERT_EQ(hnode_add(name_of(i).c_str(), flag_plain, 1, round, 3, counter_, site_table), 0);
    }
  }
  EXPECT_EQ(counter_, static_cast<uint64_t>(names));
  size_t entries = 0;
  for (int b = 0; b < hash_buckets; ++b) {
    for (const hnode* n = site_table.bucket[b]; n != nullptr; n = n->next) {
      ++entries;
      ASSERT_EQ(name_hash(n->name), b);
      ASSERT_EQ(n->count, 2u);
      ASSERT_EQ(n->files, 1u);
      ASSERT_EQ(n->bytes, 6.0);
    }
  }
  EXPECT_EQ(entries, static_cast<size_t>(names));
  hnode_table_empty(site_table);
  EXPECT_EQ(entry_count(site_table), 0u);
}

}  // namespace
