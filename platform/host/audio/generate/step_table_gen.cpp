// Build-time tool: integrates the step renderer's band-limited step and prints it as a C++ table,
// each value as an exact hexadecimal float.
#include <cstdio>

#include "platform/host/audio/step_table.h"

int main() {
  static StepTable table;
  integrate_step_table(table);
  std::printf("// Generated at build time by step_table_gen; do not edit.\n");
  std::printf("#include \"platform/host/audio/step_table.h\"\n\nconst StepTable step_table = {{\n");
  for (const auto& row : table.slope) {
    std::printf("  {");
    for (int i = 0; i < step_frames; ++i) std::printf("%af%s", double(row[i]), i + 1 < step_frames ? "," : "");
    std::printf("},\n");
  }
  std::printf("}};\n");
  return std::ferror(stdout) ? 1 : 0;
}
