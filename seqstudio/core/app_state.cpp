#include "core/app_state.h"

AppState::AppState(DeviceLink &device, ServiceHost &host, QObject *parent)
    : QObject(parent), service_(std::make_unique<HardwareService>(device, host))
{
}

AppState::~AppState() = default;

bool AppState::postServiceRequest(int code, int timeoutText)
{
    const bool cleared = HardwareService::postRequestAndWait(requests().ServiceState, code);
    if (cleared && service_->pollingActive())
        return true;
    messages().ShowMessage(languageText(timeoutText));
    return false;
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

void AppState::setProgramModState(int value)
{
    programModState_ = value;
    emit programModStateChanged(value);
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
    if (aiFlag() == on)
        return;
    requests().AiFlag = on ? 1 : 0;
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
    return project_.isSet() ? project_.filePath(".edt") : QString();
}

QString AppState::documentsFolder() const
{
    return project_.isSet() ? project_.folder : baseDirectory();
}
