/*
 * Keeps the set of boxes and the traffic to and from them. Rescan runs through the message loop
 * and asks discovery for boxes, keeping boxes_ in step. Frames from readers are posted to the loop
 * and turned into BoxEvents calls by HandleFrame. Outgoing frames wait in queue_ for the send
 * thread, which honours each entry's delay and the paused_ flag. A firmware upgrade runs as
 * follows: BeginUpgrade checks the file and asks the box to enter upgrade mode, the box's ready
 * frame starts SendImage, and a success or failure frame ends it, as does the box leaving.
 */
#include "device/tvk_device.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "common/hexdump.h"
#include "common/log.h"
#include "common/message_loop.h"
#include "common/text.h"
#include "device/box_discovery.h"
#include "device/box_protocol.h"
#include "device/firmware_image.h"

namespace tvk {
namespace {

constexpr size_t kMaxEntryBytes = 128;
constexpr int kStartupBurstGapMs = 50;
constexpr int kSmsChunkGapMs = 100;
// The box needs a moment in upgrade mode before the first image line.
constexpr int kUpgradeSettleMs = 1000;

}  // namespace

CTvkDevice::CTvkDevice(MessageLoop& loop, std::unique_ptr<BoxDiscovery> discovery, BoxEvents& events)
    : loop_(loop), discovery_(std::move(discovery)), events_(events) {
    // The send thread runs from construction on, so StopDevices must join it before any member it
    // uses goes away.
    sendThread_ = std::thread([this] { SendLoop(); });
}

CTvkDevice::~CTvkDevice() {
    StopDevices();
}

void CTvkDevice::StopDevices() {
    {
        // Setting stopping_ and clearing the queue under the lock makes the send loop return at
        // its next wait or delay instead of sending what was left.
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
        queue_.clear();
        queueCv_.notify_all();
    }
    if (sendThread_.joinable())
        sendThread_.join();
    // Discovery is destroyed after the send thread is joined and before any box stops.
    discovery_.reset();  // ends the monitor thread before the boxes go
    std::vector<BoxPtr> boxes;
    {
        std::lock_guard lock(boxesMutex_);
        // The boxes are taken out under the lock and stopped outside it.
        boxes.swap(boxes_);
    }
    for (auto& box : boxes)
        box->Stop();
}

// ---- discovery ---------------------------------------------------------------------------------

void CTvkDevice::StartDiscovery() {
    if (discovery_) {
        // The monitor's callback only posts, so Rescan always runs on the loop's thread and never
        // on the monitor's.
        discovery_->StartMonitoring([this] { loop_.post([this] { Rescan(); }); });
    }
    Rescan();
}

void CTvkDevice::Rescan() {
    std::lock_guard scan(scanMutex_);
    std::set<std::u16string> known;
    // Existing keys are passed as known, so discovery opens boxes only for keys not yet held.
    for (const auto& box : boxes_)
        known.insert(box->GetKey());
    ScanResult result;
    if (discovery_) {
        // Reader threads deliver through DeliverFromReader, which blocks them until the loop has
        // handled each message.
        result =
            discovery_->Scan(known, [this](DeviceMessage msg) { return DeliverFromReader(std::move(msg)); });
    }
    {
        std::lock_guard lock(boxesMutex_);
        for (auto& box : result.created)
            boxes_.push_back(box);
    }
    // Any present box resets the hello counter, so the next hello sends the start-up burst again.
    if (!result.present.empty())
        helloCounter_ = 0;
    events_.OnDevicePresence(!result.present.empty());

    const std::set<std::u16string> present(result.present.begin(), result.present.end());
    std::vector<BoxPtr> gone;
    {
        std::lock_guard lock(boxesMutex_);
        // Present boxes keep their order at the front and the rest move to the tail. With boxes_
        // [A, B, C] and present {A, C}, boxes_ becomes [A, C] and gone is [B].
        auto keep = std::stable_partition(boxes_.begin(), boxes_.end(),
                                          [&](const BoxPtr& b) { return present.count(b->GetKey()) != 0; });
        gone.assign(keep, boxes_.end());
        boxes_.erase(keep, boxes_.end());
    }
    if (gone.empty())
        return;
    {
        // Frames still waiting for a box that left have nowhere to go.
        std::lock_guard lock(queueMutex_);
        // Queued entries aimed at a box that left are dropped.
        std::erase_if(queue_, [&](const Entry& e) {
            return std::find(gone.begin(), gone.end(), e.target) != gone.end();
        });
    }
    if (upgrading_)
        EndUpgradeFailed();  // the box that left never reports the end of this transfer
    // Listeners hear of the loss before the box is stopped.
    for (auto& box : gone) {
        spdlog::info("Box {} left", U8(box->GetKey()));
        events_.OnBoxGone(box);
        box->Stop();
    }
}

std::vector<BoxPtr> CTvkDevice::BoxesSnapshot() const {
    std::lock_guard lock(boxesMutex_);
    return boxes_;
}

bool CTvkDevice::AnyBox() const {
    std::lock_guard lock(boxesMutex_);
    return !boxes_.empty();
}

bool CTvkDevice::AnyAppLink() const {
    std::lock_guard lock(boxesMutex_);
    return std::any_of(boxes_.begin(), boxes_.end(), [](const BoxPtr& b) { return b->HasAppLink(); });
}

bool CTvkDevice::AnyPhoneLink() const {
    std::lock_guard lock(boxesMutex_);
    return std::any_of(boxes_.begin(), boxes_.end(), [](const BoxPtr& b) { return b->HasPhoneLink(); });
}

// Reads boxes_ without boxesMutex_. HandleDeviceMessage uses it to drop messages from boxes
// already removed.
bool CTvkDevice::IsListed(const BoxPtr& box) const {
    return std::find(boxes_.begin(), boxes_.end(), box) != boxes_.end();
}

// ---- the queue and the send thread -------------------------------------------------------------

bool CTvkDevice::Enqueue(const BoxPtr& target, std::span<const uint8_t> bytes, int total, int index,
                         int delayBeforeMs) {
    // Frames over 128 bytes are refused. A named target needs only some box to be listed; it is
    // not checked against the list. A null target fans out to a snapshot of every box.
    if (bytes.size() > kMaxEntryBytes) {
        spdlog::error("A frame of {} bytes does not fit a queue entry; not sent", bytes.size());
        return false;
    }
    std::vector<BoxPtr> targets;
    if (target) {
        if (!AnyBox())
            return false;
        targets.push_back(target);
    } else {
        targets = BoxesSnapshot();
        if (targets.empty())
            return false;
    }
    std::lock_guard lock(queueMutex_);
    // Index 0, the first image line, empties the queue first, so an image always starts on a clean
    // queue.
    if (index == 0)
        queue_.clear();
    for (size_t i = 0; i < targets.size(); ++i) {
        Entry e;
        e.target = targets[i];
        e.total = total;
        e.index = index;
        // Only the first copy carries the delay. Three boxes with a 50 ms gap give one 50 ms
        // pause, then the three copies back to back.
        e.delayBeforeMs = i == 0 ? delayBeforeMs : 0;
        e.data.assign(bytes.begin(), bytes.end());
        queue_.push_back(std::move(e));
    }
    queueCv_.notify_all();
    return true;
}

bool CTvkDevice::EnqueueFirst(const BoxPtr& target, std::span<const uint8_t> bytes) {
    if (!target || !AnyBox() || bytes.size() > kMaxEntryBytes)
        return false;
    Entry e;
    e.target = target;
    e.data.assign(bytes.begin(), bytes.end());
    std::lock_guard lock(queueMutex_);
    // The entry goes after the queued transfer entries at the head and ahead of everything else.
    // [T0, T1, C] becomes [T0, T1, new, C], while a queue starting with a non-transfer entry gets
    // it at the front.
    const auto firstNotTransfer =
        std::find_if(queue_.begin(), queue_.end(), [](const Entry& q) { return q.total <= 0; });
    queue_.insert(firstNotTransfer, std::move(e));
    queueCv_.notify_all();
    return true;
}

void CTvkDevice::SendLoop() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        // paused_ holds back sending while SendImage is still queueing an image; stopping_ wins
        // over everything.
        queueCv_.wait(lock, [this] { return stopping_ || (!paused_ && !queue_.empty()); });
        if (stopping_)
            return;
        Entry e = std::move(queue_.front());
        queue_.pop_front();
        if (e.delayBeforeMs > 0) {
            // Spacing on the wire; a stop request cuts it short.
            if (queueCv_.wait_for(lock, std::chrono::milliseconds(e.delayBeforeMs),
                                  [this] { return stopping_; }))
                return;
        }
        // The lock is released for the write, so enqueueing is never blocked behind a slow port.
        lock.unlock();
        if (e.total > 0) {
            // Computed in long long so index times 100 cannot overflow. Index 49 of 200 gives 24
            // percent.
            const int percent = static_cast<int>(static_cast<long long>(e.index) * 100 / e.total);
            loop_.post([this, percent] { events_.OnUpgradeProgress(percent); });
        }
        // A frame for a box that cannot write is dropped with a warning and not retried.
        if (e.target->CanWrite()) {
            e.target->WriteFrame(e.data);
        } else {
            spdlog::warn("Box {} has no usable port; frame skipped", U8(e.target->GetKey()));
        }
        lock.lock();
    }
}

// Maps the caller's kind numbers to command codes, and unknown kinds send nothing. Only kind 1
// goes to the given box; the others go to every box.
void CTvkDevice::SendCommand(int kind, const BoxPtr& box) {
    uint8_t code;
    switch (kind) {
        case 1:
            code = kCmdHelloAck;
            break;
        case 2:
            code = kCmdAck63;
            break;
        case 4:
            code = kCmdQuery90;
            break;
        case 6:
            code = kCmdQueryAA;
            break;
        case 8:
            code = kCmdAck53;
            break;
        case 16:
            code = kCmdQuery31;
            break;
        case 18:
            code = kCmdHangUp;
            break;
        case 19:
            code = kCmdAnswer;
            break;
        case 20:
            code = kCmdLeaveUpgrade;
            break;
        default:
            return;
    }
    Enqueue(kind == 1 ? box : nullptr, ShortCommand(code));
}

// Without viaPhone, the first listed box is used. With viaPhone, the search runs from the end, so
// the most recently added box with either link wins. Returns the box used, or null when none fits.
BoxPtr CTvkDevice::SendToPhoneBox(bool viaPhone, std::span<const uint8_t> bytes, int delayBeforeMs) {
    const auto boxes = BoxesSnapshot();
    BoxPtr target;
    if (!viaPhone) {
        if (!boxes.empty())
            target = boxes.front();
    } else {
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
            if ((*it)->HasAppLink() || (*it)->HasPhoneLink()) {
                target = *it;
                break;
            }
        }
        if (!target) {
            events_.OnDeviceNotice(u"请手机连接到Tovrilka拨号器，再通过手机拨号。");
            return nullptr;
        }
    }
    if (target)
        Enqueue(target, bytes, 0, -1, delayBeforeMs);
    return target;
}

// The first box with an app link gets every chunk, each preceded by a 100 ms gap.
bool CTvkDevice::SendSmsToPhone(int kind, std::u16string_view text) {
    BoxPtr target;
    for (const auto& box : BoxesSnapshot()) {
        if (box->HasAppLink()) {
            target = box;
            break;
        }
    }
    if (!target) {
        events_.OnDeviceNotice(u"请用手机版Tovrilka拨号软件连接到拨号盒再发送短信。");
        return false;
    }
    for (const auto& chunk : SmsChunks(text, kind != 0))
        Enqueue(target, chunk, 0, -1, kSmsChunkGapMs);
    return true;
}

void CTvkDevice::SetBoxString(int kind, const std::string& utf8) {
    // Only kinds 9 and 3 map to a command. Any other kind, or an empty frame from BoxStringFrame,
    // sends nothing.
    const uint8_t code = kind == 9 ? kCmdSetPrefix : kind == 3 ? kCmdSetAreaCode : 0;
    if (!code)
        return;
    const auto frame = BoxStringFrame(code, utf8);
    if (!frame.empty())
        Enqueue(nullptr, frame);
}

// ---- received frames (UI thread) ---------------------------------------------------------------

bool CTvkDevice::DeliverFromReader(DeviceMessage msg) {
    // The box is copied before msg is moved into the posted task. The flag is shared so it stays
    // valid for both the waiting reader and the task.
    BoxPtr box = msg.box;
    auto handled = std::make_shared<std::atomic<bool>>(false);
    loop_.post([this, msg = std::move(msg), handled]() mutable {
        HandleDeviceMessage(msg);
        msg.box->NotifyDelivered(*handled);
    });
    // The reader blocks here until the loop has handled the message. The result decides whether
    // the reader goes on.
    return box->WaitDelivered(*handled);
}

void CTvkDevice::HandleDeviceMessage(const DeviceMessage& msg) {
    if (!IsListed(msg.box))
        return;  // a message that raced the box's removal
    if (msg.code == DeviceMessage::kFrame) {
        HandleFrame(msg.box, msg.data);
    } else if (msg.code == DeviceMessage::kAudio) {
        events_.OnAudioBlock(msg.box, msg.data);
    }
}

void CTvkDevice::HandleFrame(const BoxPtr& box, std::span<const uint8_t> frame) {
    spdlog::debug("{}", HexDumpLine("Recv:", frame));
    const BoxEvent e = DecodeFrame(frame);
    switch (e.kind) {
        case BoxEvent::kIgnored:
        case BoxEvent::kSettingRefused:
            break;
        case BoxEvent::kHangUp:
            events_.OnHangUpEvent(box);
            break;
        case BoxEvent::kOffHook:
            events_.OnOffHookEvent(box);
            break;
        case BoxEvent::kIncomingFixed:
            events_.OnIncomingCallEvent(box, e.text, false);
            break;
        case BoxEvent::kIncomingPhone:
            events_.OnIncomingCallEvent(box, e.text, true);
            break;
        case BoxEvent::kMissed:
            spdlog::info("收到未接来电:{}", U8(e.text));
            events_.OnMissedCallEvent(e.text);
            break;
        case BoxEvent::kAsk51:
            SendCommand(8);
            break;
        case BoxEvent::kAsk61:
            SendCommand(2);
            break;
        case BoxEvent::kPrefixStored:
            events_.OnPrefixStored(e.text);
            break;
        case BoxEvent::kAreaCodeStored:
            events_.OnAreaCodeStored(e.text);
            break;
        case BoxEvent::kHello:
            OnHello(box, e.status);
            break;
        case BoxEvent::kFirmwareVersion:
            firmwareVersion_ = e.text;
            events_.OnFirmwareVersion(e.text);
            break;
        case BoxEvent::kRecordStart:
            events_.OnRecordStartEvent(box);
            break;
        case BoxEvent::kRecordStop:
            events_.OnRecordStopEvent(box);
            break;
        case BoxEvent::kAutoRecordAccepted:
            events_.OnAutoRecordReply(true);
            break;
        case BoxEvent::kAutoRecordRefused:
            events_.OnAutoRecordReply(false);
            break;
        case BoxEvent::kBoxAutoRecordOn:
            events_.OnBoxAutoRecord(true);
            break;
        case BoxEvent::kBoxAutoRecordOff:
            events_.OnBoxAutoRecord(false);
            break;
        case BoxEvent::kUpgradeReady:
            SendImage();
            break;
        case BoxEvent::kUpgradeFailed:
            UpgradeFailed();
            break;
        case BoxEvent::kUpgradeSucceeded:
            UpgradeSucceeded();
            break;
    }
}

void CTvkDevice::OnHello(const BoxPtr& box, int status) {
    events_.OnDevicePresence(true);
    box->SetStatus(status);
    // The acknowledgement goes to the greeting box alone.
    SendCommand(1, box);
    // The burst is sent on at most four hellos between resets by Rescan.
    if (helloCounter_ >= 4)
        return;
    // The start-up burst, 50 ms apart on the wire, each frame to every box.
    for (uint8_t code : {kCmdAck63, kCmdQuery90, kCmdQueryAA, kCmdAck53, kCmdQuery31}) {
        // Each of the five frames goes to every box, with 50 ms before its first copy.
        Enqueue(nullptr, ShortCommand(code), 0, -1, kStartupBurstGapMs);
    }
    ++helloCounter_;
}

// ---- firmware upgrade --------------------------------------------------------------------------

bool CTvkDevice::BeginUpgrade(const std::string& path) {
    // The file is read in full here so a bad file is refused before the box is asked to enter
    // upgrade mode; SendImage reads it again.
    upgrading_ = false;
    auto image = ReadUpgradeImage(path);
    if (!image) {
        spdlog::error("Upgrade file refused: {}", image.error());
        events_.OnUpgradeStatus(u"升级文件无法使用：" + U16(image.error()),
                                UpgradeStatusTarget::kDialogOrNotice);
        return false;
    }
    upgradeFile_ = path;
    Enqueue(nullptr, ShortCommand(kCmdEnterUpgrade));
    return true;
}

void CTvkDevice::SendImage() {
    // A repeated ready frame during a transfer is ignored.
    if (upgrading_)
        return;
    if (upgradeFile_.empty()) {
        events_.OnUpgradeStatus(u"请选择升级文件", UpgradeStatusTarget::kDialogOnly);
        return;
    }
    auto image = ReadUpgradeImage(upgradeFile_);
    if (!image) {
        spdlog::error("Upgrade file {}: {}", upgradeFile_, image.error());
        events_.OnUpgradeStatus(u"升级失败，请检查升级文件是否存在", UpgradeStatusTarget::kNotice);
        return;
    }
    upgrading_ = true;
    events_.OnUpgradeStatus(u"进入升级模式，开始升级", UpgradeStatusTarget::kDialogOnly);
    const int total = static_cast<int>(image->size());
    {
        std::lock_guard lock(queueMutex_);
        // With paused_ set, the send thread cannot start on a partly queued image. The index 0
        // entry also clears the queue, leaving only image lines.
        paused_ = true;  // nothing goes out until the whole image is queued
    }
    for (int i = 0; i < total; ++i) {
        const auto& line = (*image)[static_cast<size_t>(i)];
        spdlog::debug("{}", HexDumpLine("Upgrade line:", line));
        // Only the first line waits the settle time. Each entry carries index and total for the
        // progress percentage.
        Enqueue(nullptr, line, total, i, i == 0 ? kUpgradeSettleMs : 0);
    }
    {
        std::lock_guard lock(queueMutex_);
        paused_ = false;
        queueCv_.notify_all();
    }
}

void CTvkDevice::UpgradeFailed() {
    // A failure reported by the box also sends the leave-upgrade command to every box. A box
    // leaving only ends the transfer, through EndUpgradeFailed in Rescan.
    EndUpgradeFailed();
    SendCommand(20);
}

void CTvkDevice::EndUpgradeFailed() {
    upgrading_ = false;
    events_.OnUpgradeStatus(u"抱歉，升级失败，请联系我们" + supportPhone_,
                            UpgradeStatusTarget::kDialogOrNotice);
}

void CTvkDevice::UpgradeSucceeded() {
    upgrading_ = false;
    events_.OnUpgradeStatus(u"固件升级成功", UpgradeStatusTarget::kDialogOrNotice);
}

}  // namespace tvk
