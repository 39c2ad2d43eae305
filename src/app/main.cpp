// The desktop program: the main window of Ondrel.
#include "app/term_app.h"

int main(int argc, char** argv) { return ondrel::app::CTermApp::Main(argc, argv); }
