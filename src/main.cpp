// qora: runs a compiled game. `qora GAME.qor [arguments...]`, or a game
// bundled into the executable itself.
#include "run/loader.h"

int main(int argc, char** argv)
{
    qora_main(argc, argv);
}
