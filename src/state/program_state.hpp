#pragma once
// Everything one run of the program keeps, made by the start sequence and shared by
// every page build and handler until the process ends.
#include "state/documents.hpp"
#include "state/program_flags.hpp"
#include "state/run_settings.hpp"

#include <utility>

namespace kestrova::state {

struct ProgramState {
    ProgramState(models::AppData catalogue, models::ProductData product)
        : documents(std::move(catalogue), std::move(product)) {}

    RunSettings run;
    Documents documents;
    ProgramFlags flags;
};

}  // namespace kestrova::state
