#pragma once
// A write past the file-size limit (ulimit -f) raises SIGXFSZ, which ends the process
// by default and loses every unsaved change. Ignored, that write fails with EFBIG and
// is reported like any other failed write.
namespace kestrova::app {

void ignore_file_size_signal();

}  // namespace kestrova::app
