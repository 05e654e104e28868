#include "gui/app.h"

int main(int argc, char** argv) { return zerbavo::gui::run(argc, argv); }
