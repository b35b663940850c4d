// zq-demo-data <folder>: writes the demo Data folder of the published demo, with the launcher's places; its
// client information names the demo connect server.
#include "tools/demodata/DemoData.hpp"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zq-demo-data <Data folder>\n";
        return 2;
    }
    try
    {
        zq::demodata::writeDemoLauncherData(argv[1]);
        zq::demodata::writeDemoClientInfo(argv[1], zq::demodata::kDemoConnectPort);
    }
    catch (const std::exception& error)
    {
        std::cerr << "zq-demo-data: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
