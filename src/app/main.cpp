/*
 * Passes the arguments and update settings on; the result becomes the exit status.
 */
#include "app/program_main.hpp"
#include "update/service_settings.hpp"

int main(int argc, char** argv) {
    return kestrova::app::program_main(argc, argv, kestrova::update::build_service_settings());
}
