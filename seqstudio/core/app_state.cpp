/*
 * Holds the state the windows share and owns the link service, relaying the service's signals as
 * its own so that windows connect only to this object. Most setters emit only when the value
 * changes; the pattern-modified flag, the program changes and the project signal on every call.
 * The AI flag is kept in the link service and is read and written there.
 */
#include "core/app_state.h"

AppState::AppState(DeviceLink &device, LinkServiceNeeds needs, QObject *parent) : QObject(parent)
{
    // The link service reads pattern words through this callback, so it sees the table's contents
    // at the time of each call; each call copies the 14 words of pattern n.
    needs.patternWords = [this](int n) {
        std::array<int64_t, 14> words{};
        for (size_t k = 0; k < words.size(); ++k)
            words[k] = PatternTable[size_t(n)].words[k];
        return words;
    };
    link_ = std::make_unique<LinkService>(device, std::move(needs), LinkService::Ticks::OwnTimers);
    connect(link_.get(), &LinkService::registersRead, this, &AppState::registersRefreshed);
    connect(link_.get(), &LinkService::erclOutputShown, this, &AppState::cdIndicatorsChanged);
    connect(link_.get(), &LinkService::excitationShown, this, &AppState::excitationIndicatorsChanged);
    connect(link_.get(), &LinkService::programTimerStopRequested, this, &AppState::programTimerStopRequested);
    connect(link_.get(), &LinkService::hardwareGroupChanged, this, &AppState::hardwareGroupChanged);
}

AppState::~AppState() = default;

bool AppState::postAndWait(ServiceRequest request, int timeoutText)
{
    // A served request still counts as failed when polling has stopped by then, so the caller sees
    // the timeout text in both cases.
    if (link_->postAndWait(request) && link_->pollingActive())
        return true;
    messages().ShowMessage(languageText(timeoutText));
    return false;
}

bool AppState::writeRiopAndWait(double value, int timeoutText)
{
    // The value is set before posting so that the write request finds it, and restored on failure
    // so that a failed write leaves RIOP as it was.
    const double previous = link_->riopValue();
    link_->setRiopValue(value);
    if (postAndWait(ServiceRequest::RiopWrite, timeoutText))
        return true;
    link_->setRiopValue(previous);
    return false;
}

void AppState::showInitialIndicators(bool excitationOn, bool erclOn)
{
    emit excitationIndicatorsChanged(excitationOn);
    emit cdIndicatorsChanged(erclOn);
}

void AppState::setCurrentLanguage(const QString &language)
{
    if (currentLanguage_ == language)
        return;
    currentLanguage_ = language;
    emit languageChanged();
}

void AppState::setPatternsModified(int value)
{
    // Always signalled: the save controls follow every write of the flag.
    patternsModified_ = value;
    emit patternsModifiedChanged(value);
}

void AppState::setProgramChanges(seqprog::ProgramChanges changes)
{
    programChanges_ = changes;
    emit programChangesChanged(changes);
}

void AppState::setProgramRunning(bool running)
{
    if (programRunning_ == running)
        return;
    programRunning_ = running;
    emit programRunningChanged(running);
}

void AppState::setDesignerGoAllowed(bool allowed)
{
    if (designerGoAllowed_ == allowed)
        return;
    designerGoAllowed_ = allowed;
    emit designerGoAllowedChanged(allowed);
}

void AppState::setAiFlag(bool on)
{
    // Compared with the link service's flag, since this object keeps no copy of it.
    if (aiFlag() == on)
        return;
    link_->setAiFlag(on);
    emit aiFlagChanged(on);
}

void AppState::setAdjustmentMode(bool on)
{
    if (adjustmentMode_ == on)
        return;
    adjustmentMode_ = on;
    emit adjustmentModeChanged(on);
}

void AppState::setProject(const ProjectInfo &project)
{
    project_ = project;
    emit projectChanged();
}

QString AppState::projectDataFilePath() const
{
    // Without a project this yields an empty path rather than one built from an unset folder.
    return project_.isSet() ? project_.filePath(".edt") : QString();
}

QString AppState::documentsFolder() const
{
    return project_.isSet() ? project_.folder : baseDirectory();
}
