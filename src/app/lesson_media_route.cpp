#include "app/lesson_media_route.hpp"

#include "lesson/lesson_media.hpp"

namespace kestrova::app {

void register_lesson_media_route(http::Server& server, const state::ProgramState& state) {
    // The lesson is read on the loop, where its handlers change it too.
    server.named_file_route(
        std::string(lesson::media_route_prefix),
        [&state](std::string_view relative) -> std::optional<http::FileInFolder> {
            if (!lesson::lesson_names_media_file(*state.documents.lesson.data, state.run.user_directory, relative)) {
                return std::nullopt;
            }
            return http::FileInFolder{state.run.user_directory, std::string(relative)};
        },
        http::Access::own_pages);
}

}  // namespace kestrova::app
