#pragma once
// The background fetch of the browser's preview answers, so that the window stays live while the server works:
//
//   connect(&fetcher, &PreviewFetcher::Fetched, this, &MainForm::previewFetched);
//   fetcher.Fetch(connectionString, request, location);

#include "quillon/component/ServerConnect.h"

#include "outside/bosimple/RequestResponse.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>

namespace quillon {

// Fetches the method answers of previews off the window's thread, each on a server session of its own, so that
// the window repaints, its wait indicator turns and the user goes on while the server works. The newest fetch
// counts: the answer of one started before it is dropped.
class PreviewFetcher : public QObject {
    Q_OBJECT
public:
    PreviewFetcher();
    // Waits for the fetches under way; their answers are dropped.
    ~PreviewFetcher() override;
    PreviewFetcher(const PreviewFetcher&) = delete;
    PreviewFetcher& operator=(const PreviewFetcher&) = delete;

    // Starts fetching the method answer for the location from the server the connection string names.
    void Fetch(const QString& connectionString, const MethodRequest& request, const QString& location);
    // Drops the answer of the fetch under way.
    void Cancel();
    // A fetch is under way whose answer will come.
    bool Busy() const { return busy_; }

signals:
    // The answer, on the window's thread: the server's response, or null with the failure's text.
    void Fetched(const QString& location, const QString& format, const outside::bosimple::ResponsePtr& response,
                 const QString& error);

private:
    struct Delivery;
    void deliver(int generation, const QString& location, const QString& format,
                 const outside::bosimple::ResponsePtr& response, const QString& error);

    std::shared_ptr<Delivery> delivery_;
    QThreadPool pool_;
    int generation_ = 0;
    bool busy_ = false;
};

}  // namespace quillon
