#pragma once
// Entry names from an archive are outside input: they are read as text in the
// encoding the archive gives them and turned into a relative path that cannot leave
// the folder it is unpacked into. Both are pure functions of the name.
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::archive {

// An entry's name as UTF-8. Names marked as UTF-8 (general-purpose bit 11, or a
// Unicode path field) are taken as they are. Names without the mark come from the
// DOS code page of the system that made them: for the Russian Windows that makes
// these archives, CP866. A name marked as UTF-8 that is not is read as CP866 too, so
// the answer is always valid UTF-8.
std::string entry_name_text(std::string_view raw, bool marked_utf8);

// "/" and "\" both separate names; a leading drive ("C:"), empty names, "." and ".."
// are dropped. Answers the remaining names joined by "/", or nothing when no name is
// left (the entry then names no file).
std::optional<std::string> contained_entry_path(std::string_view entry_name);

}  // namespace kestrova::archive
