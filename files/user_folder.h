// The program's folder among the user's own (XDG base directories): the variable's folder, or the
// default under the home folder, with "sampler8" in it. Shared by the register of takes in
// progress (state) and the desktop's converted sounds (cache).
#pragma once
#include <climits>

// Makes the folder if need be, as mkdir -p does, every step made private to the user (0700), and
// puts its path in `folder` (PATH_MAX bytes). `variable` counts only when it holds an absolute
// path; the home folder is HOME's, or the user database's. Gives 0 or an errno value.
int user_folder_make(const char* variable, const char* under_home, char* folder);
