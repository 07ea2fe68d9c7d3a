#pragma once
// Where the lesson keeps its files: the user's lesson folder and the scratch folder
// beside it that holds archives on their way in and out.
#include <string>

namespace kestrova::lesson {

struct LessonFolders {
    std::string program_directory;
    std::string user_directory;

    [[nodiscard]] std::string lesson_file() const { return user_directory + "/my_lesson.m"; }
    [[nodiscard]] std::string scratch_folder() const { return program_directory + "/tmp"; }
    [[nodiscard]] std::string saved_archive() const { return scratch_folder() + "/мой_урок.lesson"; }
};

}  // namespace kestrova::lesson
