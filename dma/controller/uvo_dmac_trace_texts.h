// The published texts of the controller's trace sources: for each member m
// of uvo_dmacTraceSources, kText_m with its name, description and fields.
// Every text is published as written here, slips included.
#pragma once

#include <iterator>

#include "dma/controller/uvo_dmac_trace_sources.h"

namespace ns_uvo_dmac::trace_texts {

// Bit 0 marks the last request and bit 1 a block: 3 is both, LAST_BLOCK. Shared by the REQ_TYPE
// fields of the three trigger-in request tables, so a renamed value changes all three.
inline constexpr TraceEnumName kRequestTypeNames[] = {
    {0, "SINGLE"}, {1, "LAST_SINGLE"}, {2, "BLOCK"}, {3, "LAST_BLOCK"}};
// Value 1 has no name here. The values are stored with the names, so a gap needs no filler row and
// the order of the rows does not set the numbers.
inline constexpr TraceEnumName kTriggerTypeNames[] = {{0, "SW_ONLY"}, {2, "HW"}, {3, "INTERNAL"}};
inline constexpr TraceEnumName kAckTypeNames[] = {{0, "OKAY"}, {1, "LAST_OKAY"}, {2, "DENY"}};
// Used for both XTYPE and YTYPE of the channel configuration, so a value reads alike in the two
// dimensions: 2 is wrap in either.
inline constexpr TraceEnumName kTransferTypeNames[] = {
    {0, "disable"}, {1, "continue"}, {2, "wrap"}, {3, "fill"}};
// The value works as a set of bits: 1 reloads the sizes, 2 adds the source address and 4 the
// destination address, so 5 = 4 + 1 reloads destination address and sizes. Apart from 0, each
// named value has bit 0 set.
inline constexpr TraceEnumName kReloadTypeNames[] = {{0, "disabled"},
                                                     {1, "Reload sizes only"},
                                                     {3, "Reload srcaddr and sizes"},
                                                     {5, "Reload desaddr and sizes"},
                                                     {7, "Reload addresses and sizes"}};
inline constexpr TraceEnumName kDoneTypeNames[] = {
    {0, "No done"}, {1, "Done at the ends of commands"}, {3, "Done after the last autorestart"}};
inline constexpr TraceEnumName kThreadStateNames[] = {
    {0, "RUNNING"}, {1, "WAIT_FOR_START"}, {2, "WAIT_FOR_NEXT_TRANS"}, {3, "WAIT_FOR_TRIGGER"}};
// Same values as kTriggerTypeNames under other spellings: 0 is SW_ONLY there and SW only here.
// Merging the two tables would change a published text.
inline constexpr TraceEnumName kTriggerInTypeNames[] = {{0, "SW only"}, {2, "HW"}, {3, "Internal"}};
inline constexpr TraceEnumName kTriggerModeNames[] = {{0, "Command"}, {2, "DMA flow"}, {3, "Periph flow"}};

inline constexpr TraceFieldText kFields_registerRead[] = {
    {"STATUS", "status of register access, true : OK, false : ignore"},
    {"OFFSET", "Register access offset"},
    {"SECURE", "True when the access is a secure access"},
    {"PRIVILEGED", "True when the access is privileged access"},
    {"DATA", "The data returned by the component"},
    {"REGSTRING", "The text description of the register value"},
};
// Seven rows against six for the read: DATA is what the writer sent and UPDATED is the register's
// value after the write, so both are needed to see the effect.
inline constexpr TraceFieldText kFields_registerWrite[] = {
    {"STATUS", "Register of register access"},
    {"OFFSET", "Register access offset"},
    {"SECURE", "True when the access is a secure access"},
    {"PRIVILEGED", "True when the access is privileged access"},
    {"DATA", "The data written to the register"},
    {"UPDATED", "Updated value of register"},
    {"REGSTRING", "The text description of the register value"},
};
// TYPE is a flag, true for an error and false for a warning, in the order of the alternatives in
// kText_runlog.
inline constexpr TraceFieldText kFields_runlog[] = {
    {"TYPE", "Error or Warning Message."},
    {"MSG", "Run log message."},
};
// One table for the slave port and both masters: a row added here must also be added to the
// signatures of qfxbus_s, qfxbus_m0 and qfxbus_m1.
inline constexpr TraceFieldText kFields_qfxbus_s[] = {
    {"STATUS", "Memory access status"},
    {"IS_READ", "Read access request"},
    {"ADDR", "Address"},
    {"SIZE", "SIZE"},
};
// onStreamInWrite fills these with STREAM_IN true and sendStreamOut with false. LOW_DATA is
// beatWord 0, bytes 0 to 7, and HIGH_DATA is beatWord 1, bytes 8 to 15. SIZE is the beat's own
// size member, which on input comes from the attribute word and not from the number of bytes
// copied.
inline constexpr TraceFieldText kFields_qfxbus_stream[] = {
    {"CHANNEL", "Channel number"},
    {"STREAM_IN", "Whether it's a Stream in or Stream out"},
    {"SUCCESS", "Whether the transaction was successful or not"},
    {"SIZE", "Size in bytes"},
    {"TLAST", "Signal indicating this is the last transaction"},
    {"LOW_DATA", "The lower 64 bits of the transaction"},
    {"HIGH_DATA", "The higher 64 bits of the transaction"},
};
// The one request table with both REQ_TYPE and TYPE: the first says single or block, the second
// what kind of trigger asked.
inline constexpr TraceFieldText kFields_trig_in_req[] = {
    {"CH_NUM", "Channel number"},
    {"REQ_TYPE", "REQ Type", kRequestTypeNames, std::size(kRequestTypeNames)},
    {"TYPE", "Trigger type", kTriggerTypeNames, std::size(kTriggerTypeNames)},
    {"IS_SRC", "Whether or not it's a source trigger"},
};
// Keyed by trigger port, while the software request table below is keyed by channel, so the two
// events cannot be matched on their first field.
inline constexpr TraceFieldText kFields_hw_trig_in_req[] = {
    {"PORT", "Trigger port"},
    {"VALUE", "Whether or not it's a high request"},
    {"REQ_TYPE", "REQ Type", kRequestTypeNames, std::size(kRequestTypeNames)},
};
inline constexpr TraceFieldText kFields_sw_trig_in_req[] = {
    {"CH_NUM", "Channel number"},
    {"REQ_TYPE", "REQ Type", kRequestTypeNames, std::size(kRequestTypeNames)},
};
// An acknowledge may still refuse: ACK_TYPE 2 reads DENY, so ACK alone does not tell that the
// request was accepted.
inline constexpr TraceFieldText kFields_hw_trig_in_ack[] = {
    {"PORT", "Trigger port"},
    {"ACK", "Ack"},
    {"ACK_TYPE", "ACK Type", kAckTypeNames, std::size(kAckTypeNames)},
};
// INDEX holds a channel number here, while in kFields_irq_channel the same name is described as a
// bit number.
inline constexpr TraceFieldText kFields_trig_in_invalid_req[] = {
    {"INDEX", "Channel number"},
    {"IS_SRC_TRIG", "Whether or not it was a src trigger"},
    {"MSG", "The reason for not accepting the request"},
};
// Shared by trig_out_req and hw_trig_out_ack, so both signatures must keep a port followed by a
// level, true when the signal is set.
inline constexpr TraceFieldText kFields_trig_out_req[] = {
    {"PORT", "Trigger port"},
    {"STATUS", " True : Signal Set, Clear : Signal Clear"},
};
inline constexpr TraceFieldText kFields_sw_trig_out_ack[] = {
    {"CH_NUM", "Channel number"},
};
// Shared by seven sources: irq_channel and the six ch_ signals from ch_enabled to ch_nonsec. Their
// signatures must all keep an index followed by a level.
inline constexpr TraceFieldText kFields_irq_channel[] = {
    {"INDEX", "Bit-number"},
    {"STATUS", " True : Signal Set, Clear : Signal Clear"},
};
// Matches the argument order in publishStatus: after the channel come CH_STATUS bits 16 to 21 and
// then 24 to 26. A status of 0x01100000, for example, sets STAT_PAUSED and STAT_SRCTRIGINWAIT.
inline constexpr TraceFieldText kFields_irq_channel_status[] = {
    {"CHANNEL", "Index of the channel with the following interrupt statuses"},
    {"STAT_DONE", "Done status"},
    {"STAT_ERR", "Error status"},
    {"STAT_DISABLED", "Disabled status"},
    {"STAT_STOPPED", "Stopped status"},
    {"STAT_PAUSED", "Paused status"},
    {"STAT_RESUMEWAIT", "Resume wait status"},
    {"STAT_SRCTRIGINWAIT", "Wait source trigger status"},
    {"STAT_DESTRIGINWAIT", "Wait destination trigger status"},
    {"STAT_TRIGOUTACKWAIT", "Wait output trigger acknowledge status"},
};
// Shared by six sources with a single level: the four combined interrupt lines, irq_sec_viol_err
// and rst_n. A change made for one of them shows in all six.
inline constexpr TraceFieldText kFields_irq_comb_nonsec[] = {
    {"STATUS", " True : Signal Set, Clear : Signal Clear"},
};
inline constexpr TraceFieldText kFields_gpo[] = {
    {"CHANNEL_INDEX", "Channel Index"},
    {"GPO_VALUE", "Bit-number"},
};
// The address formulas scale by 2^TRANSIZE: with TRANSIZE 2 and SRCXADDRINC 1 the next source
// address is 4 higher, and with SRCYADDRSTRIDE 16 the next line starts 64 higher. The five source
// rows come before the five destination rows, and the field count check cannot notice if the two
// groups are swapped.
inline constexpr TraceFieldText kFields_channel_configuration[] = {
    {"CHANNEL", "Index of the channel configured by the following parameters"},
    {"XTYPE", "Transfer type in the X dimension", kTransferTypeNames, std::size(kTransferTypeNames)},
    {"YTYPE", "Transfer type in the Y dimension", kTransferTypeNames, std::size(kTransferTypeNames)},
    {"TRANSIZE", "Size of the transfer performed by the Channel in bytes"},
    {"SRCADDR", "Source transaction start address"},
    {"SRCXSIZE", "Source X transactions to be performed"},
    {"SRCXADDRINC", "Srcaddr_next = SRCADDR + 2^TRANSIZE * SRCXADDRINC"},
    {"SRCYSIZE", "Number of SRCXSIZE lines to read"},
    {"SRCYADDRSTRIDE", "SRCADDR_next_line_base = SRCADDR_line_base + 2^TRANSIZE * SRCYADDRSTRIDE"},
    {"DESADDR", "Destination transaction start address"},
    {"DESXSIZE", "Destination X transactions to be performed"},
    {"DESXADDRINC", "Desaddr_next = DESADDR + 2^TRANSIZE * DESXADDRINC"},
    {"DESYSIZE", "Number of DESXSIZE lines to read"},
    {"DESYADDRSTRIDE", "DESADDR_next_line_base = DESADDR_line_base + 2^TRANSIZE * DESYADDRSTRIDE"},
    {"USESTREAM", "Whether or not the stream feature is used for this transfer"},
    {"USEGPO", "Whether or not the GPO feature is used for this transfer"},
    {"REGRELOADTYPE", "The type of the autoreload feature", kReloadTypeNames, std::size(kReloadTypeNames)},
    {"DONETYPE", "When (if at all) to assert done", kDoneTypeNames, std::size(kDoneTypeNames)},
    {"DONEPAUSEEN", "Whether or not the pause-on-done feature is enabled"},
    {"FILLVAL",
     "Fill value, when the wrap type is configured to fill and the destination transaction number is bigger "
     "than the source"},
};
// Matches the fire call in updateChannelIrq: CH_INTREN bits 0 to 3, then 8 to 10. These are
// enables and not pending states, traced at the moment the channel's line changes.
inline constexpr TraceFieldText kFields_channel_interrupt_configuration[] = {
    {"CHANNEL", "Index of the channel with the following interrupt statuses"},
    {"INT_DONE_ENABLED", "Done status interrupt enable"},
    {"INT_ERROR_ENABLED", "Error status interrupt enable"},
    {"INT_DISABLED_ENABLED", "Disabled status interrupt enable"},
    {"INT_STOPPED_ENABLED", "Stopped status interrupt enable"},
    {"INT_WAIT_SRC_TRIG_ENABLED", "Wait source trigger status interrupt enable"},
    {"INT_WAIT_DST_TRIG_ENABLED", "Wait destination trigger status interrupt enable"},
    {"INT_WAIT_OUT_TRIG_ACK_ENABLED", "Wait output trigger acknowledge status interrupt enable"},
};
inline constexpr TraceFieldText kFields_channel_transfers[] = {
    {"CHANNEL", "channel"},
    {"ADDRESS", "Address"},
    {"IS_READ", "Read transfer"},
    {"DATA", "Data"},
    {"READS_RECEIVED", "Number of reads received so far in the transfer"},
    {"WRITES_SENT", "Number of writes sent so far in the transfer"},
};
// IS_READ tells which side of the channel reported the state, so that a state of 3,
// WAIT_FOR_TRIGGER, can be tied to the source side or not.
inline constexpr TraceFieldText kFields_channel_thread_state[] = {
    {"CHANNEL", "channel"},
    {"THREAD_STATE", "Thread state of the current channel", kThreadStateNames, std::size(kThreadStateNames)},
    {"IS_READ", "Was called from src fiber"},
    {"MESSAGE", "a message in text"},
};
inline constexpr TraceFieldText kFields_channel_command_link[] = {
    {"CHANNEL", "channel"},
    {"DATA", "data"},
    {"MESSAGE", "message"},
};
inline constexpr TraceFieldText kFields_autoreload[] = {
    {"CHANNEL", "channel"},
    {"MESSAGE", "message"},
};
inline constexpr TraceFieldText kFields_tmplt[] = {
    {"CHANNEL", "channel"},
    {"IS_SRC", "Whether or not this is the src side"},
    {"JUMP", "Number of skipped addresses"},
    {"BITPOS", "The new bit position in the template"},
};
inline constexpr TraceFieldText kFields_boot_address[] = {
    {"ADDRESS", "address"},
    {"IS_ENABLED", "is enabled"},
    {"MEM_ATTR", "Memory attribute"},
    {"SHARE_ATTR", "shareability attribute"},
};
// CONNECTED_channel is spelled in mixed case in the placeholder of kText_trig_in_config too, so
// the two must change together. BLK_SIZE matters for the block requests, types 2 and 3 in
// kRequestTypeNames.
inline constexpr TraceFieldText kFields_trig_in_config[] = {
    {"PORT", "Trigger In Port"},
    {"TRIG_IN_TYPE", "Trigger in type", kTriggerInTypeNames, std::size(kTriggerInTypeNames)},
    {"TRIG_IN_MODE", "Trigger in mode", kTriggerModeNames, std::size(kTriggerModeNames)},
    {"IS_SRC_TRIG", "Whether or not it's a src trigger"},
    {"BLK_SIZE", "Block size in case of BLOCK requests"},
    {"CONNECTED_channel", "Connected Channel Index"},
};
inline constexpr TraceFieldText kFields_trig_out_config[] = {
    {"PORT", "Trigger Out Port"},
    {"CHANNEL", "Connected Channel Index"},
};
// Shared by the configuration, request and acknowledge sources of internal triggers, so the three
// events name a link by the same pair: the channel whose trigger output drives it and the channel
// that takes it in.
inline constexpr TraceFieldText kFields_internal_trig_config[] = {
    {"OUT_CHANNEL", "Index of the channel for which the trigger is an output"},
    {"IN_CHANNEL", "Index of the channel for which the trigger is an intput"},
    {"IS_SRC_TRIG", "Whether or not it's a src trigger"},
};
inline constexpr TraceFieldText kFields_channel_command[] = {
    {"CHANNEL", "channel"},
    {"COMMAND", "Command"},
};
// The fourteen flags follow the argument order in emitErrorInfo, which fills BUSERR to
// TRIGOUTSELERR from CH_ERRINFO bits 0 to 4. A register value of 0x2 shows as CFGERR alone.
inline constexpr TraceFieldText kFields_channel_error_info[] = {
    {"CHANNEL", "Index of the channel with the following error info statuses"},
    {"BUSERR", "Bus error"},
    {"CFGERR", "Configuration error"},
    {"SRCTRIGINSELERR", "SRC Trigger In selection error"},
    {"DESTRIGINSELERR", "DST Trigger In selection error"},
    {"TRIGOUTSELERR", "Trigger Out selection error"},
    {"AXIRDRESPERR", "AXI read error"},
    {"AXIWRRESPERR", "AXI write error"},
    {"AXIRDPOISERR", "AXI read poison error"},
    {"STRINTSTRBERR", "Stream in strobe error"},
    {"STRINOVERRUN", "Stream in overflow error"},
    {"STRINEARLYTERM", "Stream in early termination error"},
    {"LINKHDRERR", "Command link header error"},
    {"REGVALERR", "Configuration register error"},
    {"CFGCONFLERR", "Configuration conflict error"},
};
// Field names are published as written, spaces included, so a reader that looks a field up by name
// has to use NEXT ADDRESS with its space.
inline constexpr TraceFieldText kFields_twod[] = {
    {"CHANNEL", "channel"},
    {"IS_READ", "Read transfer"},
    {"NEXT ADDRESS", "address"},
    {"UPDATED XSIZE", "xsize"},
    {"REMAINING LINES", "Number of remaining lines"},
};

// The constant's name must be kText_ plus the member's name, because DMA_TRACE_SOURCE pastes it
// together. In the description the first alternative stands for true: SECURE true gives S and
// false gives NS. Adjacent literals join without a gap, so the space before a closing quote is
// needed.
inline constexpr TraceSourceText kText_registerRead{
    "RegisterRead",
    "Register read. %{SECURE:(S|NS)} register read of %{NAME} at %{OFFSET}, returns %{DATA} is "
    "%{STATUS:(OK|IGNORE)}",
    kFields_registerRead, std::size(kFields_registerRead)};
inline constexpr TraceSourceText kText_registerWrite{
    "RegisterWrite",
    "Register write. %{SECURE:(S|NS)} register write of %{NAME} at %{DATA} to %{OFFSET} updated value "
    "%{UPDATED} is %{STATUS:(OK|IGNORE)}",
    kFields_registerWrite, std::size(kFields_registerWrite)};
inline constexpr TraceSourceText kText_runlog{"RunLog", "Run Log. %{TYPE:(Error|Warning)} : %{MSG}",
                                              kFields_runlog, std::size(kFields_runlog)};
// QFXBUS_S, QFXBUS_M0 and QFXBUS_M1 differ only in name and description. The source name is what
// tells the ports apart, as no field does.
inline constexpr TraceSourceText kText_qfxbus_s{
    "QFXBUS_S", "Interface trace for QFXBus Slave(Device) QFXBUS_S %{STATUS:(OK|Fail)}", kFields_qfxbus_s,
    std::size(kFields_qfxbus_s)};
inline constexpr TraceSourceText kText_qfxbus_m0{
    "QFXBUS_M0", "Interface trace for QFXBus master QFXBUS_M0 %{STATUS:(OK|Fail)}", kFields_qfxbus_s,
    std::size(kFields_qfxbus_s)};
inline constexpr TraceSourceText kText_qfxbus_m1{
    "QFXBUS_M1", "Interface trace for QFXBus master QFXBUS_M1 %{STATUS:(OK|Fail)}", kFields_qfxbus_s,
    std::size(kFields_qfxbus_s)};
// One source serves both directions, so STREAM_IN has to be read together with CHANNEL: YES is a
// beat received and NO a beat sent.
inline constexpr TraceSourceText kText_qfxbus_stream{
    "QFXBUS_STREAM",
    "Interface trace for Stream %{CHANNEL} %{STREAM_IN:(YES|NO)} %{SUCCESS:(TRUE|FALSE)} %{SIZE} %{TLAST} "
    "%{LOW_DATA} %{HIGH_DATA}",
    kFields_qfxbus_stream, std::size(kFields_qfxbus_stream)};
// Published as TRIG_IN although the member is trig_in_req; a lookup by name has to use the
// published one.
inline constexpr TraceSourceText kText_trig_in_req{
    "TRIG_IN", "Interface trace for Signal TRIG_IN Request Type %{CH_NUM} %{REQ} %{REQ_TYPE} %{SOURCE}",
    kFields_trig_in_req, std::size(kFields_trig_in_req)};
inline constexpr TraceSourceText kText_hw_trig_in_req{
    "HW_TRIG_IN_REQ", "Interface trace for HW TRIG_IN Signal %{PORT} %{VALUE}, %{REQ_TYPE}",
    kFields_hw_trig_in_req, std::size(kFields_hw_trig_in_req)};
inline constexpr TraceSourceText kText_sw_trig_in_req{
    "SW_TRIG_IN_REQ", "Interface trace for HW TRIG_IN Signal %{CH_NUM} %{REQ_TYPE}", kFields_sw_trig_in_req,
    std::size(kFields_sw_trig_in_req)};
inline constexpr TraceSourceText kText_hw_trig_in_ack{
    "TRIG_IN_ACK", "Interface trace for Signal TRIG_IN Acknowledgement Type %{PORT} %{ACK} %{ACK_TYPE}",
    kFields_hw_trig_in_ack, std::size(kFields_hw_trig_in_ack)};
inline constexpr TraceSourceText kText_trig_in_invalid_req{
    "TRIG_IN_INVALID_REQ",
    "Interface trace for when a trigin req can't be accepted %{INDEX} %{IS_SRC_TRIG:(SRC|DES)} %{MSG}",
    kFields_trig_in_invalid_req, std::size(kFields_trig_in_invalid_req)};
inline constexpr TraceSourceText kText_trig_out_req{
    "TRIG_OUT", "Interface trace for Signal TRIG_OUT %{PORT} %{STATUS:(SET|CLEAR)}", kFields_trig_out_req,
    std::size(kFields_trig_out_req)};
inline constexpr TraceSourceText kText_hw_trig_out_ack{
    "HW_TRIG_OUT_ACK", "Interface trace for hardware TRIG_OUT Acknowledgement %{PORT} %{STATUS:(SET|CLEAR)}",
    kFields_trig_out_req, std::size(kFields_trig_out_req)};
inline constexpr TraceSourceText kText_sw_trig_out_ack{
    "SW_TRIG_OUT_ACK", "Interface trace for software TRIG_OUT Acknowledgement %{CH_NUM}",
    kFields_sw_trig_out_ack, std::size(kFields_sw_trig_out_ack)};
inline constexpr TraceSourceText kText_irq_channel{
    "IRQ_CHANNEL", "Interface trace for Signal IRQ_CHANNEL %{INDEX} %{STATUS:(SET|CLEAR)}",
    kFields_irq_channel, std::size(kFields_irq_channel)};
// publishStatus fires this only when one of the nine bits changed, but passes all nine, so each
// event is a full snapshot and not a list of changes.
inline constexpr TraceSourceText kText_irq_channel_status{
    "CHANNEL_IRQ_STATUS",
    "Interface trace for Signal IRQ_CHANNEL %{CHANNEL} %{STAT_DONE:(SET|CLEAR)} %{STAT_ERR:(SET|CLEAR)} "
    "%{STAT_DISABLED:(SET|CLEAR)} %{STAT_STOPPED:(SET|CLEAR)} %{STAT_PAUSED:(SET|CLEAR)} "
    "%{STAT_RESUMEWAIT:(SET|CLEAR)} %{STAT_SRCTRIGINWAIT:(SET|CLEAR)} %{STAT_DESTRIGINWAIT:(SET|CLEAR)} "
    "%{STAT_TRIGOUTACKWAIT:(SET|CLEAR)}",
    kFields_irq_channel_status, std::size(kFields_irq_channel_status)};
inline constexpr TraceSourceText kText_irq_comb_nonsec{
    "IRQ_COMB_NONSEC", "Interface trace for Signal IRQ_COMB_NONSEC %{STATUS:(SET|CLEAR)}",
    kFields_irq_comb_nonsec, std::size(kFields_irq_comb_nonsec)};
inline constexpr TraceSourceText kText_irq_comb_sec{
    "IRQ_COMB_SEC", "Interface trace for Signal IRQ_COMB_SEC %{STATUS:(SET|CLEAR)}", kFields_irq_comb_nonsec,
    std::size(kFields_irq_comb_nonsec)};
inline constexpr TraceSourceText kText_irq_comb_nonsec_err{
    "IRQ_COMB_NONSEC_ERR", "Interface trace for Signal IRQ_COMB_NONSEC_ERR %{STATUS:(SET|CLEAR)}",
    kFields_irq_comb_nonsec, std::size(kFields_irq_comb_nonsec)};
inline constexpr TraceSourceText kText_irq_comb_sec_err{
    "IRQ_COMB_SEC_ERR", "Interface trace for Signal IRQ_COMB_SEC_ERR %{STATUS:(SET|CLEAR)}",
    kFields_irq_comb_nonsec, std::size(kFields_irq_comb_nonsec)};
inline constexpr TraceSourceText kText_irq_sec_viol_err{
    "IRQ_SEC_VIOL_ERR", "Interface trace for Signal IRQ_SEC_VIOL_ERR %{STATUS:(SET|CLEAR)}",
    kFields_irq_comb_nonsec, std::size(kFields_irq_comb_nonsec)};
// No fields: the null pointer is never read, because an empty parameter list gives an empty index
// sequence. The count of 0 still has to equal the parameter count of clk's signature.
inline constexpr TraceSourceText kText_clk{"CLK", "Interface trace for CLK", nullptr, 0};
inline constexpr TraceSourceText kText_rst_n{"RST_N",
                                             "Interface trace for Signal RST_N %{STATUS:(SET|CLEAR)}",
                                             kFields_irq_comb_nonsec, std::size(kFields_irq_comb_nonsec)};
// The MISC_ prefix belongs to the published name alone; the member and the constant go without it,
// here and in the five constants that follow.
inline constexpr TraceSourceText kText_ch_enabled{
    "MISC_CH_ENABLED", "Interface trace for MISC Signal CH_ENABLED %{INDEX} %{STATUS:(SET|CLEAR)}",
    kFields_irq_channel, std::size(kFields_irq_channel)};
inline constexpr TraceSourceText kText_ch_err{
    "MISC_CH_ERR", "Interface trace for MISC Signal CH_ERR %{INDEX} %{STATUS:(SET|CLEAR)}",
    kFields_irq_channel, std::size(kFields_irq_channel)};
inline constexpr TraceSourceText kText_ch_stopped{
    "MISC_CH_STOPPED", "Interface trace for MISC Signal CH_STOPPED %{INDEX} %{STATUS:(SET|CLEAR)}",
    kFields_irq_channel, std::size(kFields_irq_channel)};
inline constexpr TraceSourceText kText_ch_paused{
    "MISC_CH_PAUSED", "Interface trace for MISC Signal CH_PAUSED %{INDEX} %{STATUS:(SET|CLEAR)}",
    kFields_irq_channel, std::size(kFields_irq_channel)};
inline constexpr TraceSourceText kText_ch_priv{
    "MISC_CH_PRIV", "Interface trace for MISC Signal CH_PRIV %{INDEX} %{STATUS:(SET|CLEAR)}",
    kFields_irq_channel, std::size(kFields_irq_channel)};
inline constexpr TraceSourceText kText_ch_nonsec{
    "MISC_CH_NONSEC", "Interface trace for MISC Signal CH_NONSEC %{INDEX} %{STATUS:(SET|CLEAR)}",
    kFields_irq_channel, std::size(kFields_irq_channel)};
inline constexpr TraceSourceText kText_gpo{
    "GPO", "Interface trace for GPO Signals GPO %{CHANNEL_INDEX} %{GPO_VALUE}", kFields_gpo,
    std::size(kFields_gpo)};
// Named values come from the tables in the field rows: REGRELOADTYPE 7 has the name Reload
// addresses and sizes, while a value outside its table, such as 2, has no name declared.
inline constexpr TraceSourceText kText_channel_configuration{
    "CHANNEL_CONFIG",
    "Channel %{CHANNEL} Configuration: XType = %{XTYPE} YType = %{YTYPE} Transfer size = %{TRANSIZE} Source "
    "address = %{SRCADDR} Source Xsize = %{SRCXSIZE} SourceX increment = %{SRCXADDRINC} Source Ysize = "
    "%{SRCYSIZE} Source Y address stride = %{SRCYADDRSTRIDE} Destination address = %{DESADDR} Destination "
    "Xsize = %{DESXSIZE} DestinationX increment = %{DESXADDRINC} Destination Ysize = %{DESYSIZE} Destination "
    "Y address stride = %{DESYADDRSTRIDE} Stream = %{USESTREAM} GPO = %{USEGPO} Regreloadtype = "
    "%{REGRELOADTYPE} Donetype = %{DONETYPE} Donepauseen = %{DONEPAUSEEN} Fill value = %{FILLVAL}",
    kFields_channel_configuration, std::size(kFields_channel_configuration)};
// updateChannelIrq fires this just before setIrqChannel, so a trace reader sees which enables were
// in force when the line moved.
inline constexpr TraceSourceText kText_channel_interrupt_configuration{
    "CHANNEL_IRQ_CONFIG",
    "Interface trace for Signal IRQ_CHANNEL %{CHANNEL} %{INT_DONE_ENABLED:(SET|CLEAR)} "
    "%{INT_ERROR_ENABLED:(SET|CLEAR)} %{INT_DISABLED_ENABLED:(SET|CLEAR)} %{INT_STOPPED_ENABLED:(SET|CLEAR)} "
    "%{INT_WAIT_SRC_TRIG_ENABLED:(SET|CLEAR)} %{INT_WAIT_DST_TRIG_ENABLED:(SET|CLEAR)} "
    "%{INT_WAIT_OUT_TRIG_ACK_ENABLED:(SET|CLEAR)}",
    kFields_channel_interrupt_configuration, std::size(kFields_channel_interrupt_configuration)};
inline constexpr TraceSourceText kText_channel_transfers{
    "ChannelTransfers",
    "Channel Transfers. %{CHANNEL} %{ADDRESS} {IS_READ} {DATA} {READS_RECEIVED} {WRITES_SENT}",
    kFields_channel_transfers, std::size(kFields_channel_transfers)};
inline constexpr TraceSourceText kText_channel_thread_state{
    "ChannelThreadState", "Channel Thread State. %{CHANNEL} %{THREAD_STATE} {IS_READ:(Y|N)} %{MESSAGE}",
    kFields_channel_thread_state, std::size(kFields_channel_thread_state)};
inline constexpr TraceSourceText kText_channel_command_link{
    "ChannelCommandLink", "Channel Command Link. %{CHANNEL} %{DATA} %{MESSAGE}", kFields_channel_command_link,
    std::size(kFields_channel_command_link)};
inline constexpr TraceSourceText kText_autoreload{"AutoReload", "Autoreload %{CHANNEL} %{MESSAGE}",
                                                  kFields_autoreload, std::size(kFields_autoreload)};
inline constexpr TraceSourceText kText_tmplt{
    "TMPLT", "Tmplt feature at %{CHANNEL} %{IS_SRC:(YES|NO)} skipped %{JUMP} addresses, new bitpos %{BITPOS}",
    kFields_tmplt, std::size(kFields_tmplt)};
inline constexpr TraceSourceText kText_boot_address{
    "BootAddress", "Boot address %{ADDRESS} %{IS_ENABLED} %{MEM_ATTR} %{SHARE_ATTR}", kFields_boot_address,
    std::size(kFields_boot_address)};
inline constexpr TraceSourceText kText_trig_in_config{
    "TRIG_IN_CONFIG",
    "Trigger In Configuration. %{PORT} %{TRIG_IN_TYPE} %{TRIG_IN_MODE} %{IS_SRC_TRIG} %{BLK_SIZE} "
    "%{CONNECTED_channel}",
    kFields_trig_in_config, std::size(kFields_trig_in_config)};
inline constexpr TraceSourceText kText_trig_out_config{
    "TRIG_OUT_CONFIG", "Trigger Out Configuration. %{PORT} %{CHANNEL}", kFields_trig_out_config,
    std::size(kFields_trig_out_config)};
// This text and the two after it list the same three placeholders in the same order, so a
// configuration, its requests and their acknowledges can be matched field by field.
inline constexpr TraceSourceText kText_internal_trig_config{
    "INTERNAL_TRIG_CONFIG", "Internal Trigger Configuration. %{OUT_CHANNEL} %{IN_CHANNEL} %{IS_SRC_TRIG}",
    kFields_internal_trig_config, std::size(kFields_internal_trig_config)};
inline constexpr TraceSourceText kText_internal_trig_req{
    "INTERNAL_TRIG_REQ", "Internal Trigger Request. %{OUT_CHANNEL} %{IN_CHANNEL} %{IS_SRC_TRIG}",
    kFields_internal_trig_config, std::size(kFields_internal_trig_config)};
inline constexpr TraceSourceText kText_internal_trig_ack{
    "INTERNAL_TRIG_ACK", "Internal Trigger Acknowledge. %{OUT_CHANNEL} %{IN_CHANNEL} %{IS_SRC_TRIG}",
    kFields_internal_trig_config, std::size(kFields_internal_trig_config)};
inline constexpr TraceSourceText kText_channel_command{
    "ChannelCommand", "Channel Command. %{CHANNEL} %{COMMAND}", kFields_channel_command,
    std::size(kFields_channel_command)};
// emitErrorInfo fires this after set has updated the status and interrupt bits, so for a new error
// the CHANNEL_IRQ_STATUS event comes first.
inline constexpr TraceSourceText kText_channel_error_info{
    "CHANNEL_ERROR_INFO",
    "Channel error info. %{CHANNEL} %{BUSERR} %{CFGERR} %{SRCTRIGINSELERR} %{DESTRIGINSELERR} "
    "%{TRIGOUTSELERR} %{AXIRDRESPERR} %{AXIWRRESPERR} %{AXIRDPOISERR} %{STRINTSTRBERR} %{STRINOVERRUN} "
    "%{STRINEARLYTERM} %{LINKHDRERR} %{REGVALERR} %{CFGCONFLERR}",
    kFields_channel_error_info, std::size(kFields_channel_error_info)};
// A C++ identifier cannot begin with a digit, so the member is twod and only the published name is
// 2D.
inline constexpr TraceSourceText kText_twod{"2D", "%{CHANNEL} {IS_READ:(Y|N)} %{ADDRESS} %{XSIZE} %{LINES}",
                                            kFields_twod, std::size(kFields_twod)};

}  // namespace ns_uvo_dmac::trace_texts
