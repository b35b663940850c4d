// Writes the demo Data folder that the tests copy (tests/support/DemoDataCopy.hpp).
#include "tools/demodata/DemoData.hpp"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zq_test_demo_data_writer <Data folder>\n";
        return 2;
    }
    try
    {
        zq::demodata::writeDemoData(argv[1]);
    }
    catch (const std::exception& error)
    {
        std::cerr << "zq_test_demo_data_writer: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
