// EditorMain: construction, teardown and sizing. The order of construction
// matters: listeners are registered before the attachments are made, so the
// attachments' first updates already run the panel's callbacks, and every child
// gets its bounds last.

#include "editor/EditorMain.h"

#include "editor/FaceLayout.h"
#include "editor/TarvendaleAudioProcessorEditor.h"
#include "processor/ParameterIds.h"
#include "processor/TarvendaleAudioProcessor.h"

#include <BinaryData.h>

namespace
{
    const juce::Colour dialPointer { 0xffffffff };
    const juce::Colour rangeTicks { 0xff203040 };
    const juce::Colour rangeNumbers { 0xfffaebd7 }; // antique white
    const juce::Colour menuHighlight { 0xff14304d };
    const juce::Colour menuBackground { 0xff364e65 };
    const juce::Colour entryBackground { 0xff143c33 };
    const juce::Colour floaterBackground { 0xc0101030 };
    const juce::Colour onLightHover { 0x50505000 };
    constexpr float floaterFontHeight = 12.0f;

    // The panel's own size until the editor sizes it, right after construction.
    constexpr int initialPanelSize = 512;

    void makeRotaryDial (juce::Slider& dial, juce::LookAndFeel& look, const juce::String& name)
    {
        dial.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        dial.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        dial.setLookAndFeel (&look);
        dial.setName (name);
    }

    // JUCE 7's VST2 client on Linux has the host resize the plug-in's window but
    // leaves its own holder of the editor at the old size until it reads the X
    // server's notice of the new one. A paint before that which needs a new back
    // buffer (a window's first paint, or one after 3 s without painting) sets
    // the X window back to the holder's old size, and the area the window gained
    // stays black. The host already has the new size: giving it to the holder
    // at once, as the client does on other systems, keeps the two in step.
    void keepHostHolderInStep (juce::AudioProcessorEditor& editor, const TarvendaleAudioProcessor& processor)
    {
        auto* holder = editor.getParentComponent();
        if (processor.wrapperType != juce::AudioProcessor::wrapperType_VST || holder == nullptr || ! holder->isOnDesktop())
            return;

        const auto needed = holder->getLocalArea (&editor, editor.getLocalBounds());
        if (holder->getWidth() != needed.getWidth() || holder->getHeight() != needed.getHeight())
            holder->setSize (needed.getWidth(), needed.getHeight());
    }

    void fillRangeBox (MyComboBox& box, EditorMain* owner, const juce::String& name)
    {
        box.owner = owner;
        for (int i = 0; i < (int) wheelRanges.size(); ++i)
            box.addItem (juce::String ((int) wheelRanges[(size_t) i]), i + 1);
        box.setJustificationType (juce::Justification::centred);
        box.setName (name);
    }
}

//==============================================================================
// Set-up (may allocate)

EditorMain::EditorMain (TarvendaleAudioProcessor* processor, TarvendaleAudioProcessorEditor* owningEditor)
    : audioProcessor (processor),
      editor (owningEditor)
{
    mainFollowDial.setPluginInfo (processor, 0);
    timbFollowDial.setPluginInfo (processor, 1);
    keyboardDisplay.audioProcessor = processor;
    setBounds (0, 0, initialPanelSize, initialPanelSize);

    makeLooks();
    loadImages();
    makeControls();
    listenAndAttach();

    // Texts and derived fields follow the parameters even where no attachment
    // changed its button.
    buttonClicked (&mainSnapButton);
    buttonClicked (&midiButton);
    buttonClicked (&timbSnapButton);

    addChildren();
    audioProcessor->sizeChanged = true;
    startTimer (timerIntervalMs);
}

EditorMain::~EditorMain()
{
    stopTimer();
    closeInfoBox();

    // Each forwarder leaves its control before either goes.
    juce::Component* forwarded[] = { mainRangeBox.get(), timbRangeBox.get(), &mainSnapButton, &timbSnapButton };
    for (int i = 0; i < hoverForwarders.size(); ++i)
        forwarded[i]->removeMouseListener (hoverForwarders[i]);

    for (int i = 0; i < getNumChildComponents(); ++i)
        getChildComponent (i)->setLookAndFeel (nullptr);

    sliderAttachments.clear();
    buttonAttachments.clear();
    comboAttachments.clear();

    floaterLook.reset();
    wheelLook.reset();
    dialLook.reset();
    rangeDisplayLook.reset();
    panelLook.reset();
    midiLook.reset();

    backgroundImage = {};
    onLightOffImage = {};
    onLightOnImage = {};
}

void EditorMain::makeLooks()
{
    floaterLook = std::make_unique<FloaterFeel>();
    wheelLook = std::make_unique<MainRotaryDraw>();

    dialLook = std::make_unique<RotaryTick>();
    dialLook->setColour (juce::Slider::thumbColourId, dialPointer);

    rangeDisplayLook = std::make_unique<RotaryDisplayTick>();
    rangeDisplayLook->setColour (juce::Slider::thumbColourId, rangeTicks);
    rangeDisplayLook->setColour (juce::Slider::textBoxHighlightColourId, rangeNumbers);

    panelLook = std::make_unique<TarvendaleLookAndFeel>();
    panelLook->setColour (juce::PopupMenu::highlightedBackgroundColourId, menuHighlight);
    panelLook->setColour (juce::PopupMenu::backgroundColourId, menuBackground);
    panelLook->setColour (juce::TextEditor::backgroundColourId, entryBackground);

    midiLook = std::make_unique<MidiOptionsLookAndFeel>();
}

void EditorMain::loadImages()
{
    backgroundImage = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
    onLightOffImage = juce::ImageCache::getFromMemory (BinaryData::On_graphic_off_png, BinaryData::On_graphic_off_pngSize);
    onLightOnImage = juce::ImageCache::getFromMemory (BinaryData::On_graphic_on_png, BinaryData::On_graphic_on_pngSize);
}

void EditorMain::makeControls()
{
    mainWheelSlider = std::make_unique<juce::SnapSlider> (audioProcessor);
    makeRotaryDial (*mainWheelSlider, *wheelLook, ParameterIds::mainWheelPar);
    makeRotaryDial (mainGravityDial, *dialLook, ParameterIds::mainGravityPar);
    makeRotaryDial (mainInertiaDial, *dialLook, ParameterIds::mainInertiaPar);
    makeRotaryDial (mainSmoothDial, *dialLook, ParameterIds::mainSmoothPar);

    timbWheelSlider = std::make_unique<juce::SnapSlider> (audioProcessor);
    makeRotaryDial (*timbWheelSlider, *wheelLook, ParameterIds::timbWheelPar);
    makeRotaryDial (timbGravityDial, *dialLook, ParameterIds::timbGravityPar);
    makeRotaryDial (timbInertiaDial, *dialLook, ParameterIds::timbInertiaPar);
    makeRotaryDial (timbSmoothDial, *dialLook, ParameterIds::timbSmoothPar);
    makeRotaryDial (mixerDial, *dialLook, ParameterIds::mixerPar);

    // The range rings are never named, so they are no wheel; clicks pass through.
    mainRangeDisplay = std::make_unique<juce::SnapSlider> (audioProcessor);
    timbRangeDisplay = std::make_unique<juce::SnapSlider> (audioProcessor);
    for (auto* display : { mainRangeDisplay.get(), timbRangeDisplay.get() })
    {
        display->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        display->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        display->setLookAndFeel (rangeDisplayLook.get());
        display->setInterceptsMouseClicks (false, false);
    }

    midiButton.setLookAndFeel (midiLook.get());

    auto forwardHover = [this] (juce::Component& control)
    {
        auto* forwarder = hoverForwarders.add (new MouseEventListener());
        forwarder->targetComponent = this;
        control.addMouseListener (forwarder, false);
    };

    mainRangeBox = std::make_unique<MyComboBox>();
    fillRangeBox (*mainRangeBox, this, ParameterIds::mainRange);
    forwardHover (*mainRangeBox);
    timbRangeBox = std::make_unique<MyComboBox>();
    fillRangeBox (*timbRangeBox, this, "timbreRange");
    forwardHover (*timbRangeBox);

    mainFollowDial.rotaryParameters = mainWheelSlider->getRotaryParameters();
    mainFollowDial.setName ("Pitch follower");
    timbFollowDial.rotaryParameters = timbWheelSlider->getRotaryParameters();
    timbFollowDial.setName ("Timbre follower");

    inputLed = std::make_unique<LEDlight> (audioProcessor, &audioProcessor->inputLevel);
    inputLed->setName ("LED_input");
    midiLed = std::make_unique<LEDlight> (audioProcessor, &audioProcessor->midiActivity);
    midiLed->setName ("LED_MIDI");

    floater.setSize (FaceLayout::floater.getWidth(), FaceLayout::floater.getHeight());
    floater.setFont (juce::Font (floaterFontHeight));
    floater.setLookAndFeel (floaterLook.get());
    floater.setColour (juce::Label::backgroundColourId, floaterBackground);
    floater.setInterceptsMouseClicks (false, false);

    mainSnapButton.setClickingTogglesState (true);
    mainSnapButton.setName (ParameterIds::mainSnap);
    forwardHover (mainSnapButton);
    infoBoxButton.setClickingTogglesState (true);
    infoBoxButton.setName ("InfoBoxToggle");
    infoBoxButton.setLookAndFeel (panelLook.get());
    midiButton.setClickingTogglesState (true);
    midiButton.setName ("MIDI");
    timbreToggleButton.setClickingTogglesState (true);
    timbreToggleButton.setName ("TimbreTogg");
    timbSnapButton.setClickingTogglesState (true);
    timbSnapButton.setName (ParameterIds::timbSnap);
    forwardHover (timbSnapButton);

    onLight.setImages (true, true, true,
                       onLightOffImage, 1.0f, juce::Colour (0x00000000),
                       onLightOffImage, 1.0f, onLightHover,
                       onLightOnImage, 1.0f, juce::Colour (0x00000000),
                       0.0f);
    onLight.setToggleable (false);
    onLight.setInterceptsMouseClicks (false, false);

    for (juce::Component* control : std::initializer_list<juce::Component*> { &timbreToggleButton, &mainSnapButton, &timbSnapButton,
                                                                              mainRangeBox.get(), timbRangeBox.get() })
        control->setLookAndFeel (panelLook.get());
    keyboardDisplay.setName ("keyboard");
}

void EditorMain::listenAndAttach()
{
    mainWheelSlider->addListener (this);
    mainGravityDial.addListener (this);
    mainInertiaDial.addListener (this);
    mainSmoothDial.addListener (this);
    mainRangeBox->addListener (this);
    mainSnapButton.addListener (this);
    timbWheelSlider->addListener (this);
    timbGravityDial.addListener (this);
    timbInertiaDial.addListener (this);
    timbSmoothDial.addListener (this);
    timbRangeBox->addListener (this);
    timbSnapButton.addListener (this);
    infoBoxButton.addListener (this);
    midiButton.addListener (this);
    timbreToggleButton.addListener (this);
    mixerDial.addListener (this);

    panelLook->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
    panelLook->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));

    using Attachments = juce::AudioProcessorValueTreeState;
    auto& state = audioProcessor->valueTreeState;
    const std::pair<const char*, juce::Slider*> sliders[] = {
        { ParameterIds::mainWheelPar, mainWheelSlider.get() }, { ParameterIds::mainGravityPar, &mainGravityDial }, { ParameterIds::mainInertiaPar, &mainInertiaDial }, { ParameterIds::mainSmoothPar, &mainSmoothDial }, { ParameterIds::timbWheelPar, timbWheelSlider.get() }, { ParameterIds::timbGravityPar, &timbGravityDial }, { ParameterIds::timbInertiaPar, &timbInertiaDial }, { ParameterIds::timbSmoothPar, &timbSmoothDial }, { ParameterIds::mixerPar, &mixerDial }
    };
    for (auto& [id, slider] : sliders)
        sliderAttachments.add (new Attachments::SliderAttachment (state, id, *slider));

    const std::pair<const char*, juce::Button*> buttons[] = {
        { ParameterIds::mainSnap, &mainSnapButton }, { ParameterIds::timbSnap, &timbSnapButton }, { ParameterIds::toggleSize, &timbreToggleButton }, { ParameterIds::midiOptions, &midiButton }
    };
    for (auto& [id, button] : buttons)
    {
        buttonAttachments.add (new Attachments::ButtonAttachment (state, id, *button));

        // An attachment sets its control at once only on JUCE's message thread;
        // built on another (JUCE's VST3 client on Linux runs a message thread of
        // its own until the window joins the host's run loop), it posts that
        // update for later, and the opening's button handlers would read the
        // buttons' default states: a window opened in Single mode would switch
        // to Multi and back, restarting the fade-in. So each button takes its
        // parameter's state here too, as the attachment sets it; the late
        // update then finds nothing to change.
        button->setToggleState (state.getRawParameterValue (id)->load() >= 0.5f, juce::dontSendNotification);
    }

    // The range boxes likewise, or the opening would snap the wheels and
    // pitch-bend to no range until the late update. A box set here is handled
    // as the attachment's own change would be.
    const std::pair<const char*, MyComboBox*> boxes[] = { { ParameterIds::mainRange, mainRangeBox.get() }, { ParameterIds::timbRange, timbRangeBox.get() } };
    for (auto& [id, box] : boxes)
    {
        comboAttachments.add (new Attachments::ComboBoxAttachment (state, id, *box));

        const int index = juce::roundToInt (state.getParameter (id)->getValue() * (float) (box->getNumItems() - 1));
        if (index != box->getSelectedItemIndex())
        {
            box->setSelectedItemIndex (index, juce::dontSendNotification);
            comboBoxChanged (box);
        }
    }
}

void EditorMain::addChildren()
{
    // Bottom of the stack first: each wheel covers its follow dial, the range
    // rings lie over the dials but pass clicks through, the floater tops all.
    const std::pair<juce::Component*, juce::Rectangle<int>> children[] = {
        { &mainFollowDial, FaceLayout::mainFollowDial },
        { &timbFollowDial, FaceLayout::timbFollowDial },
        { &mainGravityDial, FaceLayout::mainGravityDial },
        { &mainInertiaDial, FaceLayout::mainInertiaDial },
        { &mainSmoothDial, FaceLayout::mainSmoothDial },
        { &timbGravityDial, FaceLayout::timbGravityDial },
        { &timbInertiaDial, FaceLayout::timbInertiaDial },
        { &timbSmoothDial, FaceLayout::timbSmoothDial },
        { mainRangeDisplay.get(), FaceLayout::mainRangeDisplay },
        { timbRangeDisplay.get(), FaceLayout::timbRangeDisplay },
        { timbWheelSlider.get(), FaceLayout::timbWheel },
        { mainWheelSlider.get(), FaceLayout::mainWheel },
        { &mixerDial, FaceLayout::mixerDial },
        { &midiButton, FaceLayout::midiButton },
        { &infoBoxButton, FaceLayout::infoBoxButton },
        { &timbreToggleButton, FaceLayout::timbreToggleButton },
        { &keyboardDisplay, FaceLayout::keyboardDisplay },
        { &timbSnapButton, FaceLayout::timbSnapButton },
        { &mainSnapButton, FaceLayout::mainSnapButton },
        { &onLight, FaceLayout::onLight },
        { inputLed.get(), FaceLayout::inputLed },
        { midiLed.get(), FaceLayout::midiLed },
        { timbRangeBox.get(), FaceLayout::timbRangeBox },
        { mainRangeBox.get(), FaceLayout::mainRangeBox },
    };

    for (auto& child : children)
        addAndMakeVisible (child.first);

    // Bounds only now: the attachments' first updates ran with empty bounds.
    for (auto& [child, bounds] : children)
        child->setBounds (bounds);

    addAndMakeVisible (floater);
}

//==============================================================================
// Sizing

juce::Rectangle<int> EditorMain::designSize() const
{
    if (backgroundImage.isValid())
        return backgroundImage.getBounds();

    return { FaceLayout::designWidth, FaceLayout::designHeight };
}

float EditorMain::aspectFor (float sizeFactor) const
{
    const auto design = designSize();
    return (float) design.getWidth() / ((float) design.getHeight() * sizeFactor);
}

// The height comes from uiHeight: every size change of the shown window stores
// it there, and a restored state leaves its saved height there (0 = none).
void EditorMain::updateSize()
{
    const float sizeFactor = audioProcessor->sizeFactor;
    aspect = aspectFor (sizeFactor);

    if (isVisible())
    {
        const int savedHeight = audioProcessor->uiHeight;
        const int height = savedHeight != 0 ? savedHeight : TarvendaleAudioProcessorEditor::defaultHeight;
        editor->setSize ((int) (aspect * (float) height), height);
        keepHostHolderInStep (*editor, *audioProcessor);
        editor->repaint();

        const auto design = designSize();
        setSize ((int) ((float) design.getWidth() / sizeFactor), design.getHeight());
    }

    editor->resized();
}

void EditorMain::paint (juce::Graphics& g)
{
    const auto design = designSize();
    g.drawImage (backgroundImage, 0, 0, design.getWidth(), design.getHeight(),
                 0, 0, backgroundImage.getWidth(), backgroundImage.getHeight(), false);
    displayScale = g.getInternalContext().getPhysicalPixelScaleFactor();
}
