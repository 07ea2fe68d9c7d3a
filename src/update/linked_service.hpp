#pragma once
// The service's functions as linked into the module (and into the tests that use
// them directly, without a module to load).
#include "update/service_module.hpp"

namespace kestrova::update {

const ServiceFunctions& linked_service_functions();

}  // namespace kestrova::update
