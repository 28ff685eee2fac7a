// The editor's own start-up, quitting once its window is shown.
#include "ui/editor_main.h"

int main(int argc, char** argv)
{
    return RunEditor(argc, argv, true);
}
