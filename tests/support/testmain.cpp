// The tests' entry: every test program shows what TiRVO shows, its name and
// icon and, unless the run is scripted, a stop box.
#include <gtest/gtest.h>

#include "app/startup.h"

int main(int argc, char** argv) {
    introduceProgram();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
