# JUCE's modules are interface libraries: their sources compile into every target
# that links them, and juce_gui_basics alone takes about 80 s. The plug-in builds
# its own copy (its client modules need the plug-in's settings); every test, tool
# and benchmark links one of these two static libraries instead, so JUCE is built
# once per configuration:
#   tarvendale_juce_audio  juce_core, juce_audio_basics, juce_audio_formats
#                          (the shifter's tests, benchmarks and WAV tools)
#   tarvendale_juce_host   everything a plug-in host, the processor and the editor
#                          need, with JUCE's VST3 and VST2 hosting switched on

set (TARVENDALE_JUCE_OPTIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

#   tarvendale_juce_static_library (<name> MODULES <juce modules...> [DEFINITIONS <defs...>])
function (tarvendale_juce_static_library name)
    cmake_parse_arguments (ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library (${name} STATIC EXCLUDE_FROM_ALL)
    target_link_libraries (${name}
        PRIVATE ${ARG_MODULES}
        # Debian's JUCE decodes images with the system libpng and libjpeg; JUCE's
        # own app targets add these, a plain library has to ask for them.
        PUBLIC juce::juce_recommended_config_flags juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_compile_definitions (${name}
        PUBLIC ${TARVENDALE_JUCE_OPTIONS} ${ARG_DEFINITIONS}
        # consumers see the module headers with the same settings they were built with
        INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories (${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    set_target_properties (${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

tarvendale_juce_static_library (tarvendale_juce_audio
    MODULES juce::juce_core juce::juce_audio_basics juce::juce_audio_formats
    DEFINITIONS JUCE_STANDALONE_APPLICATION=1)

tarvendale_juce_static_library (tarvendale_juce_host
    MODULES juce::juce_core juce::juce_events juce::juce_data_structures
            juce::juce_audio_basics juce::juce_audio_formats juce::juce_audio_processors
            juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    DEFINITIONS JUCE_STANDALONE_APPLICATION=1
                JUCE_PLUGINHOST_VST3=1
                JUCE_PLUGINHOST_VST=1
                JUCE_MODAL_LOOPS_PERMITTED=1)

# Debian's fst declares VstSpeakerArrangement::speakers as an open array, while
# JUCE's VST2 hosting code allocates and fills it as an array of eight: the host
# would write past the end of its own heap block. This folder holds a small
# replacement of the two VST2 interface headers that fixes the size; it must come
# before /usr/include.
target_include_directories (tarvendale_juce_host BEFORE PRIVATE
    ${PROJECT_SOURCE_DIR}/processor/sdk-stand-ins/host)
