#pragma once
// The start-up of materials: one order of steps whose results decide what runs next. The steps themselves belong
// to the core object, the object space and the windows; TStartupServices is what start-up asks of them, so that
// the order and its conditions can be driven without a screen or a database.

#include "materials/app/StartMode.h"

#include <QString>

namespace materials {

class TTracer;

class TStartupServices {
public:
    virtual ~TStartupServices() = default;

    // Installs (true) or removes the bus activation file.
    virtual void RegisterServer(bool install) = 0;

    virtual void SetAutomation(bool value) = 0;
    // False (and the failure reported) when another instance holds the single-instance lock.
    virtual bool CheckSingleInstance() = 0;
    // The model, the common pictures and the object space.
    virtual void CreateDataModules() = 0;
    // Connects the object space to the catalog; every failure is reported before false is returned.
    virtual bool Connect() = 0;
    // The modules that need a connected object space (glue, codification, fast search).
    virtual void CreateConnectedModules() = 0;
    virtual void SetTitles(const QString& dialogCaption, const QString& applicationTitle) = 0;
    // The hidden placeholder main window of an automation run.
    virtual void CreatePlaceholderWindow() = 0;
    // The main window, made the form manager's client; shown only when Show.
    virtual void CreateMainWindow(bool show) = 0;
    // Makes the program reachable by automation clients; raises EMaterialsError when it cannot.
    virtual void InitializeApplication() = 0;
    virtual int RunMessageLoop() = 0;
    // A failed start under automation: the client the bus started the program for gets the start's error as the
    // answer to its call (nobody sees a box), and then the program ends.
    virtual void AnswerFailedStart() = 0;
    virtual void ReleaseSingleInstance() = 0;
};

class TApplicationStartup {
public:
    TApplicationStartup(TStartupServices& services, TTracer& tracer) : services_(services), tracer_(tracer) {}

    // Runs the steps for the options and returns the exit code of the program.
    int Run(const TStartOptions& options);

    // What the run reached, for the caller and the tests.
    bool RefusedSecondInstance() const { return refused_; }
    bool Failed() const { return failed_; }

private:
    int RunRegistration(bool install);
    // False when the automation objects could not be offered (the failure is in the trace log).
    bool InitializeGuarded(bool automation);

    TStartupServices& services_;
    TTracer& tracer_;
    bool refused_ = false;
    bool failed_ = false;
};

// The program's name in boxes and its title, through the localizer.
QString TranslatedDialogCaption();
QString TranslatedApplicationTitle();

}  // namespace materials
