#pragma once

// A parameter that tells the host it may change other parameters: the range
// parameters rescale the wheel parameters, and pitch-bend writes the pitch
// wheel's parameter from the audio thread. Used with juce::AudioParameterFloat.

#include <utility>

template <typename ParameterBase>
class MetaParameter : public ParameterBase
{
public:
    template <typename... Args>
    explicit MetaParameter (Args&&... args)
        : ParameterBase (std::forward<Args> (args)...)
    {
    }

    bool isMetaParameter() const override { return true; }
};
