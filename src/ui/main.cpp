// sonorak: the editor.
#include "editor_main.h"

int main(int argc, char** argv)
{
    return RunEditor(argc, argv);
}
