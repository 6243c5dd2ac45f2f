// The hub's side of the event log: events of calls, recordings, messages and boxes for other
// programs, written with the call-log rows they belong to, and the log kept within its bounds.
#include <chrono>

#include "app/hub.h"
#include "common/log.h"
#include "common/text.h"
#include "events/file_digest.h"
#include "events/mqtt_settings.h"
#include "events/webhook_outbox.h"
#include "localapi/event_streams.h"

namespace tvk {
namespace {

// Events trimmed per turn of the UI loop: a backlog (a lowered limit, a log that grew while
// trimming was off) is deleted over several turns, none holding the loop for long.
constexpr int kTrimBatch = 500;
constexpr int kNormalBusyWaitMs = 2000;

}  // namespace

int64_t CMainWndUI::Emit(std::string_view type, const std::string& callId, Json::Value payload) {
    CallEvent event{std::string(type), callId, std::move(payload), std::time(nullptr)};
    if (!keptWrites_.Empty())
        RetryKeptWrites();  // anything kept goes first: the log stays in order
    if (keptWrites_.Empty()) {
        if (const int64_t id = WriteCallEvent(events_, event, U8(db_.UserDb().Account()), 0)) {
            OnEventsWritten();
            return id;
        }
    }
    // Behind a kept call-log entry, or refused itself: kept, and written in order later.
    keptWrites_.KeepEvent(std::move(event), session_.Scope());
    KeepForLater("The event " + std::string(type));
    return 0;
}

void CMainWndUI::StartWebhooks() {
    std::vector<std::string> problems;
    std::vector<WebhookEndpoint> endpoints = LoadWebhookEndpoints(ini_, &problems);
    for (const std::string& p : problems)
        spdlog::error("webhooks: {}; that endpoint gets no events", p);
    if (endpoints.empty())
        return;
    for (const WebhookEndpoint& e : endpoints)
        spdlog::info("webhooks: events {} go to {}", e.events.empty() ? "(all)" : e.events, e.url);
    webhooks_ = std::make_unique<WebhookOutbox>(folders_.userDb, std::move(endpoints));
    webhooks_->Notify(events_.LastId());
    webhooks_->Start();
}

void CMainWndUI::StartMqtt() {
    std::vector<std::string> problems;
    std::optional<MqttSettings> settings = LoadMqttSettings(ini_, ThisHostName(), &problems);
    for (const std::string& p : problems)
        spdlog::error("mqtt: {}; no events go to a broker", p);
    if (!settings)
        return;
    spdlog::info("mqtt: events {} go to {} as seat {}", settings->events.empty() ? "(all)" : settings->events,
                 settings->url, settings->seat);
    // The publisher's thread reports its state; the hub takes it on the UI thread, and not at all
    // once it is going away.
    mqttAlive_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = mqttAlive_;
    mqtt_ = std::make_unique<MqttPublisher>(folders_.userDb, std::move(*settings), MqttOptions{},
                                            [this, alive](const MqttStatus& status) {
                                                loop_.post([this, alive, status] {
                                                    if (alive.lock())
                                                        OnMqttStatus(status);
                                                });
                                            });
    mqtt_->Notify(events_.LastId());
    mqtt_->Start();
}

void CMainWndUI::OnMqttStatus(const MqttStatus& status) {
    const bool newlyRefused = status.state == MqttState::kRefused && mqttStatus_.state != MqttState::kRefused;
    mqttStatus_ = status;
    // The log says it too; a refusal is the user's to fix, so the screen says it once.
    if (newlyRefused)
        shell_.ShowNotice(U16("MQTT: the broker refused the connection (" + status.detail +
                              "). Check user= and password= in [mqtt] of the settings file."));
}

void CMainWndUI::PublishEvents(int64_t lastId) {
    if (eventStreams_)
        eventStreams_->Notify(lastId);
    if (webhooks_)
        webhooks_->Notify(lastId);
    if (mqtt_)
        mqtt_->Notify(lastId);
}

void CMainWndUI::OnEventsWritten() {
    if (eventListener_)
        eventListener_(events_.LastId());
    if (!eventTrimQueued_ && !endingHub_) {
        eventTrimQueued_ = true;
        loop_.post([this] { TrimEvents(); });
    }
}

void CMainWndUI::TrimEvents() {
    eventTrimQueued_ = false;
    if (!db_.UserDb().IsOpen())
        return;
    // Trimming can always wait: while another program holds the database it is skipped (the
    // next event tries again) instead of holding the UI thread for the busy wait.
    db_.UserDb().SetBusyWait(0);
    const int trimmed = events_.Trim(eventLimits_, std::time(nullptr), kTrimBatch);
    db_.UserDb().SetBusyWait(kNormalBusyWaitMs);
    if (trimmed == kTrimBatch) {
        eventTrimQueued_ = true;
        loop_.post([this] { TrimEvents(); });
    }
}

void CMainWndUI::EndCall(ICallBase& call) {
    if (!call.MarkEnded())
        return;
    const bool answered = call.Answered();
    const int talk = call.TalkSeconds(std::chrono::steady_clock::now());
    const std::time_t now = std::time(nullptr);
    Json::Value payload;
    payload["number"] = U8(call.Number());
    payload["direction"] = call.IsOutgoing() ? "out" : "in";
    payload["line"] = LineName(call.OnPhoneLine());
    payload["answered"] = answered;
    payload["result"] = answered ? "answered" : "missed";
    payload["talk_seconds"] = talk;
    CallEvent ended{"call.ended", call.CallId(), payload, now};
    const CallOutcome outcome{true, answered, talk};

    if (!keptWrites_.Empty())
        RetryKeptWrites();
    const int id = keptWrites_.Resolve(call.GetLogId());
    bool written = false;
    if (keptWrites_.Empty()) {
        written = db_.UserDb().RunInTransaction([&] {
            // A row that is gone (deleted from the log during the call) takes no outcome.
            return (id <= 0 || db_.CallLog().SetOutcome(id, answered, talk)) &&
                   WriteCallEvent(events_, ended, U8(db_.UserDb().Account()), id) > 0;
        });
    }
    if (written) {
        OnEventsWritten();
    } else {
        keptWrites_.KeepOutcome(call.GetLogId(), outcome, ended, session_.Scope());
        KeepForLater("The end of the call with " + U8(call.Number()));
    }
    if (!answered && !call.IsOutgoing()) {
        Json::Value missed;
        missed["number"] = U8(call.Number());
        missed["line"] = LineName(call.OnPhoneLine());
        missed["source"] = "unanswered";
        Emit("call.missed", call.CallId(), missed);
    }
}

void CMainWndUI::OnRecordingFiled(const std::u16string& path, CallEvent filed) {
    notices_.SetRecording(path);
    shell_.ReloadPage(Page::kCallLog);
    spdlog::info("Recording filed: {}", U8(path));
    if (filed.type.empty())
        return;
    // The digest reads the whole file: off the UI thread, the event written when it is known.
    const std::string file = U8(path);
    recordingDigests_.Run<FileDigest>([file](const JobContext&) { return DigestFile(file); },
                                      [this, filed = std::move(filed)](FileDigest digest) mutable {
                                          if (digest.ok) {
                                              filed.payload["bytes"] = Json::Int64(digest.bytes);
                                              filed.payload["sha256"] = digest.sha256;
                                          } else {
                                              spdlog::warn("Recording {} not read for its digest: {}",
                                                           filed.payload["file"].asString(), digest.error);
                                          }
                                          Emit(filed.type, filed.callId, filed.payload);
                                      });
}

}  // namespace tvk
