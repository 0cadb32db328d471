/*
 * Hands the command line to viewerMain, whose result becomes the exit status.
 */
#include "libs/gaxVwr/ViewerApp.h"

int main(int argc, char** argv) { return gaxVwr::viewerMain(argc, argv); }
