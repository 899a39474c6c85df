# The VST3 and VST2 plug-ins, both built from the same code. AAX needs macOS or
# Windows and its SDK, so JUCE does not offer it here.

# Debian's fst package provides the VST2 interface headers under /usr/include.
juce_set_vst2_sdk_path (/usr/include)

juce_add_plugin (Tarvendale
    PRODUCT_NAME "Tarvendale"
    DESCRIPTION "Tarvendale"
    VERSION ${PROJECT_VERSION}
    COMPANY_NAME "Drovanel"
    COMPANY_WEBSITE "https://drovanel.example"
    PLUGIN_MANUFACTURER_CODE Dvnl
    PLUGIN_CODE Tvdl
    FORMATS VST3 VST
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx "Pitch Shift"
    VST2_CATEGORY kPlugCategEffect
    # run.sh copies the files into ~/.vst3 and ~/.vst
    COPY_PLUGIN_AFTER_BUILD FALSE)

tarvendale_link_own (Tarvendale tarvendale_editor tarvendale_processor tarvendale_shifter)

target_link_libraries (Tarvendale
    PRIVATE
        juce::juce_audio_processors
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_recommended_config_flags)

target_compile_definitions (Tarvendale
    PUBLIC
        ${TARVENDALE_JUCE_OPTIONS}
        # The VST3 plug-in can replace the VST2 one in a host's project: its class
        # IDs derive from the VST2 unique ID, and it reads VST2 preset chunks.
        JUCE_VST3_CAN_REPLACE_VST2=1)

# Stands in for the VST2 SDK's pluginterfaces/vst2.x/vstfxstore.h (the preset
# chunk records JUCE's VST3 wrapper uses when it can replace a VST2 plug-in),
# which Debian's fst headers lack.
target_include_directories (Tarvendale_VST3 PRIVATE ${PROJECT_SOURCE_DIR}/processor/sdk-stand-ins)

# The VST2 file is Tarvendale.so, not libTarvendale.so.
set_target_properties (Tarvendale_VST PROPERTIES PREFIX "")

# The pictures, key shapes and typefaces, linked whole: every resource is part of
# each plug-in file, whether or not the code on the linker's path refers to it yet.
target_link_libraries (Tarvendale PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,tarvendale_resources>")

# The typefaces' licences ship with each plug-in file: inside the VST3 bundle's
# Resources folder, and beside the VST2 file.
get_target_property (licenceFiles tarvendale_resources TARVENDALE_LICENCE_FILES)
add_custom_command (TARGET Tarvendale_VST3 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:Tarvendale_VST3>/../Resources"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${licenceFiles} "$<TARGET_FILE_DIR:Tarvendale_VST3>/../Resources"
    VERBATIM)
add_custom_command (TARGET Tarvendale_VST POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${licenceFiles} "$<TARGET_FILE_DIR:Tarvendale_VST>"
    VERBATIM)
