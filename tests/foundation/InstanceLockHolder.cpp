// A second process for the lock tests: takes the instance lock named by its argument, says on
// standard output whether it holds it, and keeps it until its standard input closes.
#include <QCoreApplication>
#include <iostream>
#include <string>

#include "service/InstanceLock.h"

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: instance_lock_holder LOCK_FILE\n";
        return 2;
    }
    const library::InstanceLock lock(argv[1]);
    std::cout << (lock.isHeld() ? std::string("held") : "not held: " + lock.failure()) << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
    }
    return lock.isHeld() ? 0 : 1;
}
