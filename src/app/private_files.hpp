#pragma once
// The user's files are the user's alone: on a shared classroom machine pupils' accounts
// must not read the teacher's lesson, notes or logs.
#include <string>
#include <sys/types.h>

namespace kestrova::app {

// What the program creates from here on: folders 0700, files 0600. Returns the mask
// the process had before.
mode_t keep_new_files_private();

// Takes the group's and others' rights from folder and everything below it (symbolic
// links are left alone, never followed); files lose their execute rights too. A
// failure is logged and the walk goes on.
void make_private(const std::string& folder);

}  // namespace kestrova::app
