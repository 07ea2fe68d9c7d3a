#pragma once
// Files posted as multipart/form-data, written as they arrive into new files of
// their own in one folder, so that memory stays flat whatever their size. The disk
// work runs on another executor; the body is read on the server's loop.
#include "http/server.hpp"
#include "http/uploaded_file.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::http {

enum class UploadFailure {
    none,
    malformed,  // not multipart/form-data, or broken off inside it
    no_room,    // the disk is full, or the files would not fit
    not_written,
    body_lost,  // the client went or stalled; it reads no answer
};

struct ReceivedUpload {
    UploadFailure failure = UploadFailure::none;
    std::string reason;               // for the log
    std::vector<UploadedFile> files;  // all of them, when nothing failed
    int skipped = 0;                  // file parts whose names cannot be a file name
};

// Removes the hidden files of uploads that a killed run of the program left in folder;
// those still being written (by another start) stay.
void remove_interrupted_uploads(const std::filesystem::path& folder);

// On failure no file is left in folder.
boost::asio::awaitable<ReceivedUpload> receive_uploaded_files(http::BodyReader& body, std::string_view content_type,
                                                              std::filesystem::path folder,
                                                              boost::asio::any_io_executor disk);

}  // namespace kestrova::http
