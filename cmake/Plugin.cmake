# The VST3 and VST2 plug-ins.
