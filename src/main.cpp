/*
 * Hands the process arguments to one of two entry points, chosen at build time.
 */
#ifdef ZERBAVO_PROGRAM_LIBRARY
#include "adapters/startup.h"

int main(int argc, char** argv) {
    return zerbavo::startup::run_program(argc, argv, zerbavo::startup::begin());
}
#else
#include "gui/app.h"

int main(int argc, char** argv) { return zerbavo::gui::run(argc, argv); }
#endif
