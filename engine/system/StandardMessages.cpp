/*
 * Builds the map of request templates whose scripts run on the two ends of an exchange. The
 * receive script puts its answer into the message itself, often as me.result, and the response
 * script on the asking side reads it from there, so the field names in both must agree. Apart from
 * those of BackUp and Restore, the response scripts update dev, the mirror of other devices, under
 * the sender's project and device joined by "_". createSMSG makes each message, then sets its
 * default fields and its scripts.
 */
#include "engine/system/StandardMessages.h"

#include "engine/system/Message.h"

#include <string>

namespace qv2core {
namespace {

// The scripts, as the device engines know them. Each text is assigned to an
// empty field, which parses it.
constexpr char BackUpReceive[] =
    ":me.result = drv.sys.getFSImage(me.sB,me.count)";
// Each answer triggers the request for the next blocks until the end is reached. With count 8 and
// a maxBlock of 20, requests go out for sB 0, 8 and 16, and 16 + 8 >= 20 sets finished. The next
// request is a clone of home.smsg.BackUp, so its count is the one stored there. A result of type
// 24 ends the chain without setting finished.
constexpr char BackUpResponse[] =
    ":{\n"
    "    if(lib.val.type(me.result) == 24){\n"
    "        lib.log(\"Error in download\");\n"
    "        return(NIL);\n"
    "    };\n"
    "    if(me.sB + me.count >= me.result.maxBlock){\n"
    "        me.finished = true;\n"
    "        return(NIL);\n"
    "    };\n"
    "    me.finished = false;\n"
    "    lib.log(\"Continuing backup\");\n"
    "    msg = lib.val.clone(home.smsg.BackUp);\n"
    "    msg.receiver = me.sender;\n"
    "    msg.sB = me.sB + me.count;\n"
    "    drv.sys.sendMessage(msg);\n"
    "}\n";
// Asking for "sys" also brings a short summary of every driver and the driver list. The full entry
// of the requested driver is assigned after the loop, so for "sys" it replaces the summary the
// loop made.
constexpr char GetConfigReceive[] =
    ":{\n"
    "    if (me.driver == \"sys\") {\n"
    "        if (lib.val.contains(drv.sys.var,\"autoRestart\")) drv.sys.var.autoRestart=false;\n"
    "        foreach (d,drv) {\n"
    "            me.drv[d.key].driverID = d.value.driverID;\n"
    "            me.drv[d.key].var.enabled = d.value.var.enabled;\n"
    "            me.drv[d.key].cfg.startEnabled = d.value.cfg.startEnabled;\n"
    "        };\n"
    "        me.dl = drv.sys.driverList();\n"
    "    };\n"
    "    me.drv[me.driver] = drv[me.driver];\n"
    "}";
// A device that answers with an error sends no drivers back: the mirror
// entry, and with it the names that requests are addressed by, stays.
constexpr char GetConfigResponse[] =
    ":{\n"
    "    if (lib.val.isError(me.result) == true) return(NIL);\n"
    "    h = me.sender.project + \"_\" + me.sender.device;\n"
    "    lib.val.erase(dev[h].drv,me.driver);\n"
    "    dev[h].drv[me.driver] = me.drv[me.driver];\n"
    "    if (me.driver == \"sys\") {\n"
    "        foreach (d,me.drv) {\n"
    "            if (lib.val.contains(dev[h].drv[d.key],\"driverID\") == 0) dev[h].drv[d.key] = d.value;\n"
    "        };\n"
    "        dev[h].drvList = me.dl;\n"
    "    };\n"
    "}";
constexpr char GetHomeMsgReceive[] =
    ":me.result = home.msg";
constexpr char GetHomeMsgResponse[] =
    ":{\n"
    "    dev[me.sender.project + \"_\" + me.sender.device].home.msg = me.result;\n"
    "}\n";
// Runs the driver's update() and answers with what that returns; ReadAll takes the stored var of
// each driver without an update.
constexpr char ReadReceive[] =
    ":{\n"
    "    me.result = drv[me.driver].update();\n"
    "\n"
    "}";
constexpr char ReadResponse[] =
    ":{\n"
    "    h = me.sender.project + \"_\" + me.sender.device;\n"
    "    dev[h].drv[me.driver].var = me.result;\n"
    "}\n";
constexpr char ReadAllReceive[] =
    ":{\n"
    "    foreach(d,drv){\n"
    "        me.result[d.key] = d.value.var;\n"
    "    };\n"
    "}\n";
constexpr char ReadAllResponse[] =
    ":{\n"
    "    h = me.sender.project + \"_\" + me.sender.device;\n"
    "    foreach(d,me.result){\n"
    "        dev[h].drv[d.key].var = d.value;\n"
    "    };\n"
    "}\n";
// fin is true only when this block ends exactly at lB: with count 8 and lB 32, that is the write
// at sB 24. The data is erased afterwards so that the answer does not carry the block back.
constexpr char RestoreReceive[] =
    ":{\n"
    "    fin = me.sB + me.count == me.lB;\n"
    "    me.result = drv.sys.writeFSImage(me.sB,me.data,fin);\n"
    "    lib.log(fin);\n"
    "    lib.val.erase(me,\"data\");\n"
    "}";
// A result of any type but 23 is logged and leaves sB where it was. Otherwise sB moves on to the
// next block, but nothing is sent from here, unlike in BackUp's response: the asking side supplies
// the next data and sends again.
constexpr char RestoreResponse[] =
    ":{\n"
    "    if(lib.val.type(me.result) != 23){\n"
    "        lib.log(me.result);\n"
    "        return(NIL);\n"
    "    };\n"
    "    if(me.sB + me.count >= me.lB){\n"
    "        me.finished = true;\n"
    "        return(NIL);\n"
    "    };\n"
    "    me.finished = false;\n"
    "    me.sB += me.count;\n"
    "    lib.log(\"Continuing upload\");\n"
    "}\n";
// Resetting dev lets the responses fill it anew.
constexpr char ScanDevicesSend[] =
    ":{lib.val.reset(dev);}";
// The request is addressed to all devices, so each waits a random multiple of 30, at most 900, to
// keep the answers from arriving together. me.o is set to false where there is no ota entry, so
// the response can read it either way.
constexpr char ScanDevicesReceive[] =
    ":{\n"
    "    me.v = drv.sys.version;\n"
    "    me.e = drv.sys.env;\n"
    "    me.p = drv.sys.var.protected;\n"
    "    me.r = drv.sys.var.starts;\n"
    "    if (lib.val.contains(drv.sys,\"ota\")==true) me.o = drv.sys.ota\n"
    "    else me.o=false;\n"
    "    me.isDefault = drv.sys.cfg.user == \"default\";\n"
    "    delay(lib.math.random(0,30)*30);\n"
    "}";
// The sender's user is written first and then replaced by "default" when the device reported that
// its configured user is the default one.
constexpr char ScanDevicesResponse[] =
    ":{\n"
    "    h = me.sender.project + \"_\" + me.sender.device;\n"
    "    dev[h].drv.sys.cfg.device = me.sender.device;\n"
    "    dev[h].drv.sys.cfg.project = me.sender.project;\n"
    "    dev[h].drv.sys.cfg.user = me.sender.user;\n"
    "    if(me.isDefault == true){\n"
    "        dev[h].drv.sys.cfg.user = \"default\";\n"
    "    };\n"
    "    dev[h].drv.sys.version = me.v;\n"
    "    dev[h].drv.sys.env = me.e;\n"
    "    dev[h].drv.sys.ota = me.o;\n"
    "    dev[h].drv.sys.var.protected = me.p;\n"
    "    dev[h].drv.sys.var.starts = me.r;\n"
    "}";
constexpr char DriverRemoveReceive[] =
    ":{\n"
    "            me.result = drv.sys.removeDriver(me.driver);\n"
    "    }";
// The mirror entry goes only when the result has type 23, the same test Restore's response makes,
// so a refused removal leaves it in place.
constexpr char DriverRemoveResponse[] =
    ":{\n"
    "        h = me.sender.project + \"_\" + me.sender.device;\n"
    "        if (lib.val.type(me.result)==23) lib.val.erase(dev[h].drv,me.driver);\n"
    "    }";
constexpr char DriverRenameReceive[] =
    ":{\n"
    "        me.result = drv.sys.renameDriver(me.oldName,me.newName);\n"
    "}";
// The entry is stored under the new name before the old one is erased, since the old one is the
// source of the copy.
constexpr char DriverRenameResponse[] =
    ":{\n"
    "    h = me.sender.project + \"_\" + me.sender.device;\n"
    "    if (lib.val.isError(me.result)==false) \n"
    "    {\n"
    "        dev[h].drv[me.newName] = dev[h].drv[me.oldName]; \n"
    "        lib.val.erase(dev[h].drv,me.oldName);\n"
    "    }\n"
    "}";

} // namespace

PNewValue createSMSG()
{
    PNewValue set(V_MAP);
    // Makes the message `name` with its command; the send script entry is
    // kept only where the template has one (possibly empty).
    auto add = [&set](std::string const& name, bool keepOnSend) {
        // The set and the returned pointer share this message, so fields the caller sets
        // afterwards show up in the set as well.
        std::shared_ptr<Message> message = Message::createMessage();
        set[name] = message;
        if (!keepOnSend)
            message->erase("onSend");
        (*message)["cmd"] = name;
        return message;
    };
    auto scripts = [](std::shared_ptr<Message> const& message, char const* onReceive, char const* onResponse) {
        (*message)["onReceive"] = std::string(onReceive);
        (*message)["onResponse"] = std::string(onResponse);
    };

    auto backUp = add("BackUp", false);
    (*backUp)["count"] = 8;
    (*backUp)["sB"] = 0;
    scripts(backUp, BackUpReceive, BackUpResponse);

    // The default driver "sys" selects the branch of the receive script that also summarises the
    // other drivers.
    auto getConfig = add("GetConfig", true);
    (*getConfig)["driver"] = "sys";
    scripts(getConfig, GetConfigReceive, GetConfigResponse);

    auto getHomeMsg = add("GetHomeMsg", false);
    scripts(getHomeMsg, GetHomeMsgReceive, GetHomeMsgResponse);

    auto read = add("Read", false);
    (*read)["driver"] = "sys";
    scripts(read, ReadReceive, ReadResponse);

    auto readAll = add("ReadAll", false);
    (*readAll)["driver"] = "sys";
    scripts(readAll, ReadAllReceive, ReadAllResponse);

    // These defaults describe a transfer of four steps, at sB 0, 8, 16 and 24.
    auto restore = add("Restore", false);
    (*restore)["count"] = 8;
    (*restore)["data"] = "varvar";
    (*restore)["file"] = "aFile.img";
    (*restore)["sB"] = 0;
    (*restore)["lB"] = 32;
    scripts(restore, RestoreReceive, RestoreResponse);

    // A key with a leading ":" is a path, so these entries set user, project and device inside
    // receiver rather than fields with dotted names.
    auto scan = add("ScanDevices", true);
    (*scan)["isDefault"] = false;
    (*scan)[":receiver.user"] = "*";
    (*scan)[":receiver.project"] = "*";
    (*scan)[":receiver.device"] = "*";
    (*scan)["onSend"] = std::string(ScanDevicesSend);
    scripts(scan, ScanDevicesReceive, ScanDevicesResponse);

    auto remove = add("DriverRemove", true);
    (*remove)["driver"] = "";
    scripts(remove, DriverRemoveReceive, DriverRemoveResponse);

    // The scripts read oldName and newName, which have no default here, so the sender has to set
    // both.
    auto rename = add("DriverRename", true);
    (*rename)["driver"] = "";
    scripts(rename, DriverRenameReceive, DriverRenameResponse);

    return set;
}

} // namespace qv2core
