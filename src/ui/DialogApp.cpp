#include "ui/DialogApp.h"

int RunMainDialog(int, char**, const std::vector<std::string>&, const COptionOverrides&)
{
    return -1;  // no dialog yet: the console form serves
}
