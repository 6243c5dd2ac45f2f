/*
 * Connects CServer's socket callbacks to the management command layer: received bytes pass through
 * reader_ and HandleMgmtCommand, answers and pushes leave through send, and each new link first
 * receives the queued missed calls.
 */
#include "mgmt/tvk_server.h"

#include "common/log.h"
#include "mgmt/mgmt_command.h"

namespace tvk {

CTvkServer::CTvkServer(MgmtHost& host, MgmtLinkSettings settings)
    : CServer(std::move(settings)), host_(host) {}

CTvkServer::~CTvkServer() {
    stop();
}

void CTvkServer::SendBytes(const std::string& bytes) {
    send(bytes.data(), bytes.size());
}

void CTvkServer::onConnect() {
    reader_ = MgmtCommandReader();  // nothing of the last link's commands carries over
    connected = 1;
    // MissedCalls does not empty the queue, so every new link is sent the whole list again.
    for (const std::u16string& number : host_.MissedCalls())
        SendBytes(EncodeMissedCall(number));
}

void CTvkServer::onDisconnect() {
    connected = 0;
}

void CTvkServer::onReceive(const char* data, size_t len) {
    spdlog::info("收到socket数据。");
    // Only a receive that completes a command reaches the handler; unfinished SMS text stays in
    // reader_.
    const auto command = reader_.Feed(std::string_view(data, len), std::chrono::steady_clock::now());
    if (!command)
        return;
    HandleMgmtCommand(*command, host_, [this](const std::string& bytes) { SendBytes(bytes); });
}

void CTvkServer::PushIncomingCall(const std::u16string& number) {
    if (connected)
        SendBytes(EncodeIncomingCall(number));
}

void CTvkServer::PushHangUp() {
    if (connected)
        SendBytes(EncodeInt32(kPushHangUp));
}

void CTvkServer::PushOffHook() {
    if (connected)
        SendBytes(EncodeInt32(kPushOffHook));
}

}  // namespace tvk
