// Missing and failing pages: the three tables and their distinct counts.
#include "stats/missing.h"

unode_table missing_table;
rnode_table missing_ref_table;
unode_table failing_table;
uint64_t total_missing = 0;
uint64_t total_missing_refs = 0;
uint64_t total_failing = 0;

void missing_clear() {
  unode_table_empty(missing_table);
  rnode_table_empty(missing_ref_table);
  unode_table_empty(failing_table);
  total_missing = 0;
  total_missing_refs = 0;
  total_failing = 0;
}
