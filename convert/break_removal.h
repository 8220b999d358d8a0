// A break (Ctrl-C, SIGTERM, SIGHUP) ends a conversion as it ends any program, but first removes
// the temporary file the conversion was writing: unlike a take, output cut short is worth nothing,
// and would be left hidden beside the old file, named by every later run.
#pragma once

// Catches the break signals that are not ignored. For the start of a conversion.
void break_removal_catch();

// From now on a break removes `temp_path`, or nothing when it is null. Cleared before a commit,
// whose copy into a file may leave the temporary file as the only whole copy of the new contents.
void break_removal_set(const char* temp_path);
