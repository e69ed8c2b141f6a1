/*
 * Hands the arguments after the program name and the three standard streams to runCli, whose
 * result becomes the exit status.
 */
#include "Command.h"

#include <iostream>

int main(int argc, char* argv[])
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    qv::cli::Console console{std::cin, std::cout, std::cerr};
    return qv::cli::runCli(arguments, console);
}
