// The entry of _internal/kestrova-update.so (see service_module.hpp).
#include "update/linked_service.hpp"

extern "C" __attribute__((visibility("default"))) const kestrova::update::ServiceFunctions* kestrova_update_service() {
    return &kestrova::update::linked_service_functions();
}
