#include "quillon/ui/PreviewFetch.h"

#include <QMetaObject>

#include <atomic>
#include <mutex>

namespace quillon {

// What the workers share with the fetcher: the fetcher while it lives, and the generation of the newest fetch
// (a fetch overtaken before its worker starts asks nothing).
struct PreviewFetcher::Delivery {
    std::mutex mutex;
    PreviewFetcher* receiver = nullptr;
    std::atomic<int> generation{0};
};

PreviewFetcher::PreviewFetcher() : delivery_(std::make_shared<Delivery>()) {
    delivery_->receiver = this;
    // Room for a newer fetch beside older ones still waiting for the server.
    pool_.setMaxThreadCount(4);
}

PreviewFetcher::~PreviewFetcher() {
    {
        std::lock_guard lock(delivery_->mutex);
        delivery_->receiver = nullptr;
    }
    delivery_->generation = ++generation_;
    pool_.waitForDone();
}

void PreviewFetcher::Fetch(const QString& connectionString, const MethodRequest& request, const QString& location) {
    const int generation = ++generation_;
    delivery_->generation = generation;
    busy_ = true;
    pool_.start([delivery = delivery_, generation, connectionString, request, location] {
        if (delivery->generation != generation)
            return;
        outside::bosimple::ResponsePtr response;
        QString error;
        try {
            response = MethodOnOwnSession(connectionString, request);
        } catch (const std::exception& failure) {
            error = MessageOf(failure);
        }
        std::lock_guard lock(delivery->mutex);
        if (PreviewFetcher* receiver = delivery->receiver)
            QMetaObject::invokeMethod(
                receiver,
                [receiver, generation, location, format = request.format, response, error] {
                    receiver->deliver(generation, location, format, response, error);
                },
                Qt::QueuedConnection);
    });
}

void PreviewFetcher::Cancel() {
    delivery_->generation = ++generation_;
    busy_ = false;
}

void PreviewFetcher::deliver(int generation, const QString& location, const QString& format,
                             const outside::bosimple::ResponsePtr& response, const QString& error) {
    if (generation != generation_)
        return;
    busy_ = false;
    emit Fetched(location, format, response, error);
}

}  // namespace quillon
