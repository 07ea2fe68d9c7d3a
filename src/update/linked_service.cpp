/*
 * Hands out one shared table of two function pointers, request serving first, then the update's
 * start.
 */
#include "update/linked_service.hpp"

#include "update/request_serving.hpp"
#include "update/update_run.hpp"

namespace kestrova::update {

const ServiceFunctions& linked_service_functions() {
    static const ServiceFunctions functions{&serve_request_if_asked, &start_update};
    return functions;
}

}  // namespace kestrova::update
