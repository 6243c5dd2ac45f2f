#pragma once
// CTvkServer: the management link. Commands from the management system run through the host
// (mgmt_command.h); the hub pushes call events while a management system is connected.
//
// `connected` is 1 between onConnect and onDisconnect (written by the listening thread, read by
// the UI thread, hence atomic). Pushes are sent from the UI thread; CServer serialises them with
// the answers the listening thread sends.
#include <atomic>
#include <string>

#include "mgmt/c_server.h"
#include "mgmt/mgmt_command.h"
#include "mgmt/mgmt_host.h"

namespace tvk {

class CTvkServer : public CServer {
  public:
    CTvkServer(MgmtHost& host, MgmtLinkSettings settings);
    ~CTvkServer() override;

    std::atomic<int> connected{0};

    // Pushed events; nothing is sent while no management system is connected.
    void PushIncomingCall(const std::u16string& number);
    void PushHangUp();
    void PushOffHook();

  protected:
    // Replays the queued missed calls, oldest first.
    void onConnect() override;
    void onDisconnect() override;
    void onReceive(const char* data, size_t len) override;

  private:
    void SendBytes(const std::string& bytes);

    MgmtHost& host_;
    MgmtCommandReader reader_;  // the listening thread's own
};

}  // namespace tvk
