#pragma once

// Fixture of the host-level tests: each case runs once through the built VST3
// bundle and once through the built VST2 file.

#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

class HostedPluginTest : public testing::TestWithParam<PluginFormatKind>
{
protected:
    void SetUp() override
    {
        host = std::make_unique<HostedPlugin> (GetParam());
        ASSERT_TRUE (host->isLoaded()) << host->error();
    }

    void TearDown() override { host.reset(); }

    bool isVst3() const { return GetParam() == PluginFormatKind::vst3; }

    std::unique_ptr<HostedPlugin> host;
};

inline std::string formatLabel (const testing::TestParamInfo<PluginFormatKind>& info)
{
    return HostedPlugin::formatName (info.param);
}

// Lets GoogleTest (and so CTest's listing) print the format by name.
inline void PrintTo (PluginFormatKind kind, std::ostream* os)
{
    *os << HostedPlugin::formatName (kind);
}
