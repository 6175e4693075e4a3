// The published texts of the controller's trace sources: every source with
// its description and fields (name | description | type code, size, maximum
// size | enumeration value=name ...), in registration order.
#pragma once

namespace dma_test {

// Holds the expected listing as one raw string, so every character up to the closing delimiter is
// data: a comment, re-indentation or trimmed space inside it would change the text. The string
// starts with a newline, because the literal opens before the first source line, and it ends with
// one after the last field. Some field descriptions begin with a space of their own, which shows
// as two spaces after the bar. Type 5 fields have size 0 and maximum 400, while the others have
// equal sizes. Type 3 fields append their value=name pairs, which may skip numbers, as in 0, 2, 3.
// A source may have no fields, as CLK does.
inline constexpr const char kTraceSourcesGolden[] = R"golden(
source RegisterRead
  description Register read. %{SECURE:(S|NS)} register read of %{NAME} at %{OFFSET}, returns %{DATA} is %{STATUS:(OK|IGNORE)}
  field STATUS | status of register access, true : OK, false : ignore | type 2 size 1 max 1
  field OFFSET | Register access offset | type 0 size 8 max 8
  field SECURE | True when the access is a secure access | type 2 size 1 max 1
  field PRIVILEGED | True when the access is privileged access | type 2 size 1 max 1
  field DATA | The data returned by the component | type 0 size 4 max 4
  field REGSTRING | The text description of the register value | type 5 size 0 max 400
source RegisterWrite
  description Register write. %{SECURE:(S|NS)} register write of %{NAME} at %{DATA} to %{OFFSET} updated value %{UPDATED} is %{STATUS:(OK|IGNORE)}
  field STATUS | Register of register access | type 2 size 1 max 1
  field OFFSET | Register access offset | type 0 size 8 max 8
  field SECURE | True when the access is a secure access | type 2 size 1 max 1
  field PRIVILEGED | True when the access is privileged access | type 2 size 1 max 1
  field DATA | The data written to the register | type 0 size 4 max 4
  field UPDATED | Updated value of register | type 0 size 4 max 4
  field REGSTRING | The text description of the register value | type 5 size 0 max 400
source RunLog
  description Run Log. %{TYPE:(Error|Warning)} : %{MSG}
  field TYPE | Error or Warning Message. | type 2 size 1 max 1
  field MSG | Run log message. | type 5 size 0 max 400
source QFXBUS_S
  description Interface trace for QFXBus Slave(Device) QFXBUS_S %{STATUS:(OK|Fail)}
  field STATUS | Memory access status | type 2 size 1 max 1
  field IS_READ | Read access request | type 2 size 1 max 1
  field ADDR | Address | type 0 size 8 max 8
  field SIZE | SIZE | type 0 size 4 max 4
source QFXBUS_M0
  description Interface trace for QFXBus master QFXBUS_M0 %{STATUS:(OK|Fail)}
  field STATUS | Memory access status | type 2 size 1 max 1
  field IS_READ | Read access request | type 2 size 1 max 1
  field ADDR | Address | type 0 size 8 max 8
  field SIZE | SIZE | type 0 size 4 max 4
source QFXBUS_M1
  description Interface trace for QFXBus master QFXBUS_M1 %{STATUS:(OK|Fail)}
  field STATUS | Memory access status | type 2 size 1 max 1
  field IS_READ | Read access request | type 2 size 1 max 1
  field ADDR | Address | type 0 size 8 max 8
  field SIZE | SIZE | type 0 size 4 max 4
source QFXBUS_STREAM
  description Interface trace for Stream %{CHANNEL} %{STREAM_IN:(YES|NO)} %{SUCCESS:(TRUE|FALSE)} %{SIZE} %{TLAST} %{LOW_DATA} %{HIGH_DATA}
  field CHANNEL | Channel number | type 0 size 4 max 4
  field STREAM_IN | Whether it's a Stream in or Stream out | type 2 size 1 max 1
  field SUCCESS | Whether the transaction was successful or not | type 2 size 1 max 1
  field SIZE | Size in bytes | type 0 size 4 max 4
  field TLAST | Signal indicating this is the last transaction | type 2 size 1 max 1
  field LOW_DATA | The lower 64 bits of the transaction | type 0 size 8 max 8
  field HIGH_DATA | The higher 64 bits of the transaction | type 0 size 8 max 8
source TRIG_IN
  description Interface trace for Signal TRIG_IN Request Type %{CH_NUM} %{REQ} %{REQ_TYPE} %{SOURCE}
  field CH_NUM | Channel number | type 0 size 4 max 4
  field REQ_TYPE | REQ Type | type 3 size 4 max 4 | 0=SINGLE | 1=LAST_SINGLE | 2=BLOCK | 3=LAST_BLOCK
  field TYPE | Trigger type | type 3 size 4 max 4 | 0=SW_ONLY | 2=HW | 3=INTERNAL
  field IS_SRC | Whether or not it's a source trigger | type 2 size 1 max 1
source HW_TRIG_IN_REQ
  description Interface trace for HW TRIG_IN Signal %{PORT} %{VALUE}, %{REQ_TYPE}
  field PORT | Trigger port | type 0 size 4 max 4
  field VALUE | Whether or not it's a high request | type 2 size 1 max 1
  field REQ_TYPE | REQ Type | type 3 size 4 max 4 | 0=SINGLE | 1=LAST_SINGLE | 2=BLOCK | 3=LAST_BLOCK
source SW_TRIG_IN_REQ
  description Interface trace for HW TRIG_IN Signal %{CH_NUM} %{REQ_TYPE}
  field CH_NUM | Channel number | type 0 size 4 max 4
  field REQ_TYPE | REQ Type | type 3 size 4 max 4 | 0=SINGLE | 1=LAST_SINGLE | 2=BLOCK | 3=LAST_BLOCK
source TRIG_IN_ACK
  description Interface trace for Signal TRIG_IN Acknowledgement Type %{PORT} %{ACK} %{ACK_TYPE}
  field PORT | Trigger port | type 0 size 4 max 4
  field ACK | Ack | type 2 size 1 max 1
  field ACK_TYPE | ACK Type | type 3 size 4 max 4 | 0=OKAY | 1=LAST_OKAY | 2=DENY
source TRIG_IN_INVALID_REQ
  description Interface trace for when a trigin req can't be accepted %{INDEX} %{IS_SRC_TRIG:(SRC|DES)} %{MSG}
  field INDEX | Channel number | type 0 size 4 max 4
  field IS_SRC_TRIG | Whether or not it was a src trigger | type 2 size 1 max 1
  field MSG | The reason for not accepting the request | type 5 size 0 max 400
source TRIG_OUT
  description Interface trace for Signal TRIG_OUT %{PORT} %{STATUS:(SET|CLEAR)}
  field PORT | Trigger port | type 0 size 4 max 4
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source HW_TRIG_OUT_ACK
  description Interface trace for hardware TRIG_OUT Acknowledgement %{PORT} %{STATUS:(SET|CLEAR)}
  field PORT | Trigger port | type 0 size 4 max 4
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source SW_TRIG_OUT_ACK
  description Interface trace for software TRIG_OUT Acknowledgement %{CH_NUM}
  field CH_NUM | Channel number | type 0 size 4 max 4
source IRQ_CHANNEL
  description Interface trace for Signal IRQ_CHANNEL %{INDEX} %{STATUS:(SET|CLEAR)}
  field INDEX | Bit-number | type 0 size 4 max 4
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source CHANNEL_IRQ_STATUS
  description Interface trace for Signal IRQ_CHANNEL %{CHANNEL} %{STAT_DONE:(SET|CLEAR)} %{STAT_ERR:(SET|CLEAR)} %{STAT_DISABLED:(SET|CLEAR)} %{STAT_STOPPED:(SET|CLEAR)} %{STAT_PAUSED:(SET|CLEAR)} %{STAT_RESUMEWAIT:(SET|CLEAR)} %{STAT_SRCTRIGINWAIT:(SET|CLEAR)} %{STAT_DESTRIGINWAIT:(SET|CLEAR)} %{STAT_TRIGOUTACKWAIT:(SET|CLEAR)}
  field CHANNEL | Index of the channel with the following interrupt statuses | type 0 size 4 max 4
  field STAT_DONE | Done status | type 2 size 1 max 1
  field STAT_ERR | Error status | type 2 size 1 max 1
  field STAT_DISABLED | Disabled status | type 2 size 1 max 1
  field STAT_STOPPED | Stopped status | type 2 size 1 max 1
  field STAT_PAUSED | Paused status | type 2 size 1 max 1
  field STAT_RESUMEWAIT | Resume wait status | type 2 size 1 max 1
  field STAT_SRCTRIGINWAIT | Wait source trigger status | type 2 size 1 max 1
  field STAT_DESTRIGINWAIT | Wait destination trigger status | type 2 size 1 max 1
  field STAT_TRIGOUTACKWAIT | Wait output trigger acknowledge status | type 2 size 1 max 1
source IRQ_COMB_NONSEC
  description Interface trace for Signal IRQ_COMB_NONSEC %{STATUS:(SET|CLEAR)}
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source IRQ_COMB_SEC
  description Interface trace for Signal IRQ_COMB_SEC %{STATUS:(SET|CLEAR)}
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source IRQ_COMB_NONSEC_ERR
  description Interface trace for Signal IRQ_COMB_NONSEC_ERR %{STATUS:(SET|CLEAR)}
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source IRQ_COMB_SEC_ERR
  description Interface trace for Signal IRQ_COMB_SEC_ERR %{STATUS:(SET|CLEAR)}
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source IRQ_SEC_VIOL_ERR
  description Interface trace for Signal IRQ_SEC_VIOL_ERR %{STATUS:(SET|CLEAR)}
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source CLK
  description Interface trace for CLK
source RST_N
  description Interface trace for Signal RST_N %{STATUS:(SET|CLEAR)}
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source MISC_CH_ENABLED
  description Interface trace for MISC Signal CH_ENABLED %{INDEX} %{STATUS:(SET|CLEAR)}
  field INDEX | Bit-number | type 0 size 4 max 4
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source MISC_CH_ERR
  description Interface trace for MISC Signal CH_ERR %{INDEX} %{STATUS:(SET|CLEAR)}
  field INDEX | Bit-number | type 0 size 4 max 4
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source MISC_CH_STOPPED
  description Interface trace for MISC Signal CH_STOPPED %{INDEX} %{STATUS:(SET|CLEAR)}
  field INDEX | Bit-number | type 0 size 4 max 4
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source MISC_CH_PAUSED
  description Interface trace for MISC Signal CH_PAUSED %{INDEX} %{STATUS:(SET|CLEAR)}
  field INDEX | Bit-number | type 0 size 4 max 4
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source MISC_CH_PRIV
  description Interface trace for MISC Signal CH_PRIV %{INDEX} %{STATUS:(SET|CLEAR)}
  field INDEX | Bit-number | type 0 size 4 max 4
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source MISC_CH_NONSEC
  description Interface trace for MISC Signal CH_NONSEC %{INDEX} %{STATUS:(SET|CLEAR)}
  field INDEX | Bit-number | type 0 size 4 max 4
  field STATUS |  True : Signal Set, Clear : Signal Clear | type 2 size 1 max 1
source GPO
  description Interface trace for GPO Signals GPO %{CHANNEL_INDEX} %{GPO_VALUE}
  field CHANNEL_INDEX | Channel Index | type 0 size 4 max 4
  field GPO_VALUE | Bit-number | type 0 size 4 max 4
source CHANNEL_CONFIG
  description Channel %{CHANNEL} Configuration: XType = %{XTYPE} YType = %{YTYPE} Transfer size = %{TRANSIZE} Source address = %{SRCADDR} Source Xsize = %{SRCXSIZE} SourceX increment = %{SRCXADDRINC} Source Ysize = %{SRCYSIZE} Source Y address stride = %{SRCYADDRSTRIDE} Destination address = %{DESADDR} Destination Xsize = %{DESXSIZE} DestinationX increment = %{DESXADDRINC} Destination Ysize = %{DESYSIZE} Destination Y address stride = %{DESYADDRSTRIDE} Stream = %{USESTREAM} GPO = %{USEGPO} Regreloadtype = %{REGRELOADTYPE} Donetype = %{DONETYPE} Donepauseen = %{DONEPAUSEEN} Fill value = %{FILLVAL}
  field CHANNEL | Index of the channel configured by the following parameters | type 0 size 4 max 4
  field XTYPE | Transfer type in the X dimension | type 3 size 4 max 4 | 0=disable | 1=continue | 2=wrap | 3=fill
  field YTYPE | Transfer type in the Y dimension | type 3 size 4 max 4 | 0=disable | 1=continue | 2=wrap | 3=fill
  field TRANSIZE | Size of the transfer performed by the Channel in bytes | type 0 size 4 max 4
  field SRCADDR | Source transaction start address | type 0 size 8 max 8
  field SRCXSIZE | Source X transactions to be performed | type 0 size 4 max 4
  field SRCXADDRINC | Srcaddr_next = SRCADDR + 2^TRANSIZE * SRCXADDRINC | type 1 size 2 max 2
  field SRCYSIZE | Number of SRCXSIZE lines to read | type 0 size 4 max 4
  field SRCYADDRSTRIDE | SRCADDR_next_line_base = SRCADDR_line_base + 2^TRANSIZE * SRCYADDRSTRIDE | type 1 size 2 max 2
  field DESADDR | Destination transaction start address | type 0 size 8 max 8
  field DESXSIZE | Destination X transactions to be performed | type 0 size 4 max 4
  field DESXADDRINC | Desaddr_next = DESADDR + 2^TRANSIZE * DESXADDRINC | type 1 size 2 max 2
  field DESYSIZE | Number of DESXSIZE lines to read | type 0 size 4 max 4
  field DESYADDRSTRIDE | DESADDR_next_line_base = DESADDR_line_base + 2^TRANSIZE * DESYADDRSTRIDE | type 1 size 2 max 2
  field USESTREAM | Whether or not the stream feature is used for this transfer | type 2 size 1 max 1
  field USEGPO | Whether or not the GPO feature is used for this transfer | type 2 size 1 max 1
  field REGRELOADTYPE | The type of the autoreload feature | type 3 size 4 max 4 | 0=disabled | 1=Reload sizes only | 3=Reload srcaddr and sizes | 5=Reload desaddr and sizes | 7=Reload addresses and sizes
  field DONETYPE | When (if at all) to assert done | type 3 size 4 max 4 | 0=No done | 1=Done at the ends of commands | 3=Done after the last autorestart
  field DONEPAUSEEN | Whether or not the pause-on-done feature is enabled | type 2 size 1 max 1
  field FILLVAL | Fill value, when the wrap type is configured to fill and the destination transaction number is bigger than the source | type 0 size 4 max 4
source CHANNEL_IRQ_CONFIG
  description Interface trace for Signal IRQ_CHANNEL %{CHANNEL} %{INT_DONE_ENABLED:(SET|CLEAR)} %{INT_ERROR_ENABLED:(SET|CLEAR)} %{INT_DISABLED_ENABLED:(SET|CLEAR)} %{INT_STOPPED_ENABLED:(SET|CLEAR)} %{INT_WAIT_SRC_TRIG_ENABLED:(SET|CLEAR)} %{INT_WAIT_DST_TRIG_ENABLED:(SET|CLEAR)} %{INT_WAIT_OUT_TRIG_ACK_ENABLED:(SET|CLEAR)}
  field CHANNEL | Index of the channel with the following interrupt statuses | type 0 size 4 max 4
  field INT_DONE_ENABLED | Done status interrupt enable | type 2 size 1 max 1
  field INT_ERROR_ENABLED | Error status interrupt enable | type 2 size 1 max 1
  field INT_DISABLED_ENABLED | Disabled status interrupt enable | type 2 size 1 max 1
  field INT_STOPPED_ENABLED | Stopped status interrupt enable | type 2 size 1 max 1
  field INT_WAIT_SRC_TRIG_ENABLED | Wait source trigger status interrupt enable | type 2 size 1 max 1
  field INT_WAIT_DST_TRIG_ENABLED | Wait destination trigger status interrupt enable | type 2 size 1 max 1
  field INT_WAIT_OUT_TRIG_ACK_ENABLED | Wait output trigger acknowledge status interrupt enable | type 2 size 1 max 1
source ChannelTransfers
  description Channel Transfers. %{CHANNEL} %{ADDRESS} {IS_READ} {DATA} {READS_RECEIVED} {WRITES_SENT}
  field CHANNEL | channel | type 0 size 4 max 4
  field ADDRESS | Address | type 0 size 8 max 8
  field IS_READ | Read transfer | type 2 size 1 max 1
  field DATA | Data | type 0 size 4 max 4
  field READS_RECEIVED | Number of reads received so far in the transfer | type 0 size 4 max 4
  field WRITES_SENT | Number of writes sent so far in the transfer | type 0 size 4 max 4
source ChannelThreadState
  description Channel Thread State. %{CHANNEL} %{THREAD_STATE} {IS_READ:(Y|N)} %{MESSAGE}
  field CHANNEL | channel | type 0 size 4 max 4
  field THREAD_STATE | Thread state of the current channel | type 3 size 4 max 4 | 0=RUNNING | 1=WAIT_FOR_START | 2=WAIT_FOR_NEXT_TRANS | 3=WAIT_FOR_TRIGGER
  field IS_READ | Was called from src fiber | type 2 size 1 max 1
  field MESSAGE | a message in text | type 5 size 0 max 400
source ChannelCommandLink
  description Channel Command Link. %{CHANNEL} %{DATA} %{MESSAGE}
  field CHANNEL | channel | type 0 size 4 max 4
  field DATA | data | type 0 size 4 max 4
  field MESSAGE | message | type 5 size 0 max 400
source AutoReload
  description Autoreload %{CHANNEL} %{MESSAGE}
  field CHANNEL | channel | type 0 size 4 max 4
  field MESSAGE | message | type 5 size 0 max 400
source TMPLT
  description Tmplt feature at %{CHANNEL} %{IS_SRC:(YES|NO)} skipped %{JUMP} addresses, new bitpos %{BITPOS}
  field CHANNEL | channel | type 0 size 4 max 4
  field IS_SRC | Whether or not this is the src side | type 2 size 1 max 1
  field JUMP | Number of skipped addresses | type 0 size 4 max 4
  field BITPOS | The new bit position in the template | type 0 size 4 max 4
source BootAddress
  description Boot address %{ADDRESS} %{IS_ENABLED} %{MEM_ATTR} %{SHARE_ATTR}
  field ADDRESS | address | type 0 size 8 max 8
  field IS_ENABLED | is enabled | type 2 size 1 max 1
  field MEM_ATTR | Memory attribute | type 0 size 4 max 4
  field SHARE_ATTR | shareability attribute | type 0 size 4 max 4
source TRIG_IN_CONFIG
  description Trigger In Configuration. %{PORT} %{TRIG_IN_TYPE} %{TRIG_IN_MODE} %{IS_SRC_TRIG} %{BLK_SIZE} %{CONNECTED_channel}
  field PORT | Trigger In Port | type 0 size 4 max 4
  field TRIG_IN_TYPE | Trigger in type | type 3 size 4 max 4 | 0=SW only | 2=HW | 3=Internal
  field TRIG_IN_MODE | Trigger in mode | type 3 size 4 max 4 | 0=Command | 2=DMA flow | 3=Periph flow
  field IS_SRC_TRIG | Whether or not it's a src trigger | type 2 size 1 max 1
  field BLK_SIZE | Block size in case of BLOCK requests | type 0 size 4 max 4
  field CONNECTED_channel | Connected Channel Index | type 0 size 4 max 4
source TRIG_OUT_CONFIG
  description Trigger Out Configuration. %{PORT} %{CHANNEL}
  field PORT | Trigger Out Port | type 0 size 4 max 4
  field CHANNEL | Connected Channel Index | type 0 size 4 max 4
source INTERNAL_TRIG_CONFIG
  description Internal Trigger Configuration. %{OUT_CHANNEL} %{IN_CHANNEL} %{IS_SRC_TRIG}
  field OUT_CHANNEL | Index of the channel for which the trigger is an output | type 0 size 4 max 4
  field IN_CHANNEL | Index of the channel for which the trigger is an intput | type 0 size 4 max 4
  field IS_SRC_TRIG | Whether or not it's a src trigger | type 2 size 1 max 1
source INTERNAL_TRIG_REQ
  description Internal Trigger Request. %{OUT_CHANNEL} %{IN_CHANNEL} %{IS_SRC_TRIG}
  field OUT_CHANNEL | Index of the channel for which the trigger is an output | type 0 size 4 max 4
  field IN_CHANNEL | Index of the channel for which the trigger is an intput | type 0 size 4 max 4
  field IS_SRC_TRIG | Whether or not it's a src trigger | type 2 size 1 max 1
source INTERNAL_TRIG_ACK
  description Internal Trigger Acknowledge. %{OUT_CHANNEL} %{IN_CHANNEL} %{IS_SRC_TRIG}
  field OUT_CHANNEL | Index of the channel for which the trigger is an output | type 0 size 4 max 4
  field IN_CHANNEL | Index of the channel for which the trigger is an intput | type 0 size 4 max 4
  field IS_SRC_TRIG | Whether or not it's a src trigger | type 2 size 1 max 1
source ChannelCommand
  description Channel Command. %{CHANNEL} %{COMMAND}
  field CHANNEL | channel | type 0 size 4 max 4
  field COMMAND | Command | type 5 size 0 max 400
source CHANNEL_ERROR_INFO
  description Channel error info. %{CHANNEL} %{BUSERR} %{CFGERR} %{SRCTRIGINSELERR} %{DESTRIGINSELERR} %{TRIGOUTSELERR} %{AXIRDRESPERR} %{AXIWRRESPERR} %{AXIRDPOISERR} %{STRINTSTRBERR} %{STRINOVERRUN} %{STRINEARLYTERM} %{LINKHDRERR} %{REGVALERR} %{CFGCONFLERR}
  field CHANNEL | Index of the channel with the following error info statuses | type 0 size 4 max 4
  field BUSERR | Bus error | type 2 size 1 max 1
  field CFGERR | Configuration error | type 2 size 1 max 1
  field SRCTRIGINSELERR | SRC Trigger In selection error | type 2 size 1 max 1
  field DESTRIGINSELERR | DST Trigger In selection error | type 2 size 1 max 1
  field TRIGOUTSELERR | Trigger Out selection error | type 2 size 1 max 1
  field AXIRDRESPERR | AXI read error | type 2 size 1 max 1
  field AXIWRRESPERR | AXI write error | type 2 size 1 max 1
  field AXIRDPOISERR | AXI read poison error | type 2 size 1 max 1
  field STRINTSTRBERR | Stream in strobe error | type 2 size 1 max 1
  field STRINOVERRUN | Stream in overflow error | type 2 size 1 max 1
  field STRINEARLYTERM | Stream in early termination error | type 2 size 1 max 1
  field LINKHDRERR | Command link header error | type 2 size 1 max 1
  field REGVALERR | Configuration register error | type 2 size 1 max 1
  field CFGCONFLERR | Configuration conflict error | type 2 size 1 max 1
source 2D
  description %{CHANNEL} {IS_READ:(Y|N)} %{ADDRESS} %{XSIZE} %{LINES}
  field CHANNEL | channel | type 0 size 4 max 4
  field IS_READ | Read transfer | type 2 size 1 max 1
  field NEXT ADDRESS | address | type 0 size 4 max 4
  field UPDATED XSIZE | xsize | type 0 size 4 max 4
  field REMAINING LINES | Number of remaining lines | type 0 size 2 max 2
)golden";

}  // namespace dma_test
