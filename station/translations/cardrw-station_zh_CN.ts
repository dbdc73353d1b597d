<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AccessWords</name>
    <message>
        <location filename="../editors/access_words.cpp" line="+14"/>
        <source>key A or B</source>
        <translation>密钥A或密钥B</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>key A</source>
        <translation>密钥A</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>key B</source>
        <translation>密钥B</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>never</source>
        <translation>禁止</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>%1 (transport): %2</source>
        <translation>%1（出厂默认）：%2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>read: %1; write: %2</source>
        <translation>读：%1；写：%2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>; value: increment by %1</source>
        <translation>；加值：%1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>; value: decrement by %1</source>
        <translation>；减值：%1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>write key A: %1; read access bits: %2; write access bits: %3; read key B: %4; write key B: %5</source>
        <translation>写密钥A：%1；读控制字：%2；写控制字：%3；读密钥B：%4；写密钥B：%5</translation>
    </message>
    <message>
        <location line="+7"/>
        <source> (key B is readable, so it is plain data and opens nothing)</source>
        <translation>（密钥B可读，因此只作普通数据，不能用于认证）</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>malformed: the copies disagree; the sector would be blocked for good</source>
        <translation>格式错误：控制字的正反码不一致，该扇区将被永久锁死</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>blocks 0-2: %1</source>
        <translation>块 0-2：%1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>block %1: %2</source>
        <translation>块 %1：%2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>trailer: %1</source>
        <translation>尾块：%1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>no key could ever write this trailer again</source>
        <translation>今后任何密钥都无法再写该尾块</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the access conditions could never be changed again</source>
        <translation>访问条件今后将无法再修改</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Access bytes %1: their copies disagree, which would block the sector for good.</source>
        <translation>控制字 %1：正反码不一致，会使该扇区被永久锁死。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Access bytes %1: no key could ever write this sector&apos;s trailer again, so its keys and conditions would be fixed for good.</source>
        <translation>控制字 %1：今后任何密钥都无法再写该扇区的尾块，其密钥和访问条件将被永久固定。</translation>
    </message>
</context>
<context>
    <name>BlockKind</name>
    <message>
        <location filename="../block_kind.cpp" line="+39"/>
        <source>manufacturer</source>
        <translation>厂商块</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>data</source>
        <translation>数据块</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>value block</source>
        <translation>值块</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>trailer</source>
        <translation>尾块（控制块）</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>not read</source>
        <translation>未读</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>UID %1</source>
        <translation>卡号（UID）%1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>value %1, address %2</source>
        <translation>值 %1，地址 %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>key A %1</source>
        <translation>密钥A %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>key A unknown</source>
        <translation>密钥A未知</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>key B %1</source>
        <translation>密钥B %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>key B unknown</source>
        <translation>密钥B未知</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>access %1: %2</source>
        <translation>控制字 %1：%2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>access bytes unknown</source>
        <translation>控制字未知</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1, %2, %3</source>
        <translation>%1，%2，%3</translation>
    </message>
</context>
<context>
    <name>FileDialogs</name>
    <message>
        <location filename="../file_dialogs.cpp" line="+60"/>
        <source>Card files (%1)</source>
        <extracomment>%1 is the card files&apos; patterns, &quot;*.mct *.json *.bin *.mfd *.dump *.eml&quot;.</extracomment>
        <translation>卡片文件 (%1)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>All files (*)</source>
        <translation>所有文件 (*)</translation>
    </message>
</context>
<context>
    <name>JobCheck</name>
    <message>
        <location filename="../job_check.cpp" line="+32"/>
        <source>The layout %1 cannot be used; nothing is written.</source>
        <translation>布局 %1 无法使用；未写入任何内容。</translation>
    </message>
    <message numerus="yes">
        <location line="+10"/>
        <source>The list %1 has %n problem(s); nothing is written until every row can be issued.</source>
        <translation>
            <numerusform>清单 %1 有 %n 个问题；在每一行都能发卡之前，不写任何卡。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+7"/>
        <source>The list holds %n record(s), every one can be issued.</source>
        <translation>
            <numerusform>清单共有 %n 条记录，每条都可以发卡。</numerusform>
        </translation>
    </message>
    <message>
        <location line="+11"/>
        <source>The card image %1 cannot be used; nothing is written.</source>
        <translation>卡片映像 %1 无法使用；未写入任何内容。</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The card image %1 can be written to no card; nothing is written.</source>
        <translation>卡片映像 %1 无法写入任何卡；未写入任何内容。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Every card presented gets the image&apos;s sectors %1, each read back.</source>
        <translation>每张放入的卡都会写入映像的扇区 %1，并逐个读回核对。</translation>
    </message>
</context>
<context>
    <name>KeyProfiles</name>
    <message>
        <location filename="../key_profiles.cpp" line="+62"/>
        <source>a profile needs a name</source>
        <translation>密钥方案需要一个名称</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>a profile&apos;s name has at most 64 characters</source>
        <translation>密钥方案名称最多 64 个字符</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>a profile&apos;s name may hold letters, digits, blanks, &apos;-&apos;, &apos;_&apos; and &apos;.&apos; (not first)</source>
        <translation>密钥方案名称只能包含字母、数字、空格、“-”、“_”和“.”（“.”不能在开头）</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+62"/>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <location line="-55"/>
        <source>%1: not a key profile of this version</source>
        <translation>%1：不是本版本的密钥方案文件</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>%1: a sector number is missing or not 0 to 15</source>
        <translation>%1：缺少扇区号，或扇区号不在 0 到 15 之间</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>%1: sector %2: key %3 is not 12 hexadecimal digits</source>
        <translation>%1：扇区 %2：密钥 %3 不是 12 位十六进制数</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>%1: the folder could not be made</source>
        <translation>%1：无法创建文件夹</translation>
    </message>
</context>
<context>
    <name>RecordAmendments</name>
    <message>
        <location filename="../record_amendments.cpp" line="+38"/>
        <source>Nothing re-issued: %1 is not issued in job &quot;%2&quot;.</source>
        <translation>未补发：%1 在任务“%2”中尚未发卡。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Nothing released: %1 is not in doubt in job &quot;%2&quot;.</source>
        <translation>未释放：%1 在任务“%2”中并非待定。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 goes to the next card presented; card %2 is journalled as replaced.</source>
        <translation>%1 将发到下一张放入的卡；卡 %2 已作为被替换的卡记入日志。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 is released: the next card presented may take it. Card %2 may still hold its data.</source>
        <translation>%1 已释放：下一张放入的卡可以取用它。卡 %2 上可能仍有它的数据。</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>The cards of job &quot;%1&quot; were exported to %2.</source>
        <translation>任务“%1”的卡已导出到 %2。</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>The audit trail of job &quot;%1&quot; was exported to %2.</source>
        <translation>任务“%1”的审计记录已导出到 %2。</translation>
    </message>
</context>
<context>
    <name>RuleRefusals</name>
    <message>
        <location filename="../rule_refusals.cpp" line="+25"/>
        <source>the reason &quot;%1&quot; %2</source>
        <translation>原因“%1”%2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the reason is %1</source>
        <translation>原因%1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>the operator&apos;s name &quot;%1&quot; %2</source>
        <translation>操作员姓名“%1”%2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the operator&apos;s name is %1</source>
        <translation>操作员姓名%1</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Give the job a name: the journal keeps every card under it.</source>
        <translation>请给任务起个名字：日志按任务记录每张卡。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The job name &quot;%1&quot; %2.</source>
        <translation>任务名“%1”%2。</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The operator&apos;s name &quot;%1&quot; %2.</source>
        <translation>操作员姓名“%1”%2。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The operator&apos;s name is %1.</source>
        <translation>操作员姓名%1。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Nothing re-issued: give the reason the card is replaced.</source>
        <translation>未补发：请给出换卡的原因。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Nothing released: give the reason the record is freed.</source>
        <translation>未释放：请给出释放记录的原因。</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Nothing re-issued: %1.</source>
        <translation>未重发：%1。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Nothing released: %1.</source>
        <translation>未释放：%1。</translation>
    </message>
</context>
<context>
    <name>cardrw</name>
    <message>
        <location filename="../../card/eml_format.cpp" line="+18"/>
        <source>line %1: a 1K card has 64 blocks, and this would be block 64</source>
        <translation>行 %1：1K 卡只有 64 个块，而这里将是块 64</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>line %1: expected a block of 32 hexadecimal digits, found %2</source>
        <translation>行 %1：应为由 32 个十六进制数字组成的块，实际为 %2</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>holds no block; a 1K card has 64</source>
        <extracomment>Said of a card file, after its name (&quot;dump.eml: holds no block; ...&quot;).</extracomment>
        <translation>不含任何块；1K 卡有 64 个块</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>holds %1 blocks; a 1K card has 64 (the file ends at line %2)</source>
        <extracomment>Said of a card file, after its name (&quot;dump.eml: holds 12 blocks; ...&quot;).</extracomment>
        <translation>含有 %1 个块；1K 卡有 64 个块（文件在行 %2 结束）</translation>
    </message>
    <message>
        <location filename="../../card/file_io.cpp" line="+14"/>
        <source>%1: a link to nothing</source>
        <translation>%1：是指向不存在目标的链接</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1: is a folder</source>
        <translation>%1：是文件夹</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1: is not a regular file (a device or a pipe)</source>
        <translation>%1：不是普通文件（而是设备或管道）</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1; it cannot be read</source>
        <extracomment>%1 says what the file is instead (&quot;keys.txt: is a folder&quot;).</extracomment>
        <translation>%1；无法读取</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+10"/>
        <source>%1: cannot be read: %2</source>
        <extracomment>%1 is a file&apos;s name, %2 what the system said.</extracomment>
        <translation>%1：无法读取：%2</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>%1: %2 bytes, more than such a file ever holds (%3)</source>
        <translation>%1：%2 字节，超过了此类文件的最大大小（%3）</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>%1: more than %2 bytes, more than such a file ever holds</source>
        <translation>%1：超过 %2 字节，超过了此类文件的最大大小</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>%1; it is never replaced</source>
        <extracomment>%1 says what the file is instead (&quot;dump.bin: is a folder&quot;).</extracomment>
        <translation>%1；不会替换它</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1: already exists; it is left as it is</source>
        <translation>%1：已存在；保持原样不变</translation>
    </message>
    <message>
        <location line="+11"/>
        <location line="+5"/>
        <source>%1: cannot be written: %2</source>
        <translation>%1：无法写入：%2</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+4"/>
        <source>%1: cannot be written: %2; the file is left as it was</source>
        <extracomment>%1 is a file&apos;s name, %2 what the system said.</extracomment>
        <translation>%1：无法写入：%2；文件保持原样不变</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1: written, but its former permissions could not be set again</source>
        <translation>%1：已写入，但无法恢复它原来的权限</translation>
    </message>
    <message>
        <location filename="../../card/image_file.cpp" line="+22"/>
        <source>%1: unknown extension; a card image is %2</source>
        <extracomment>%1 is a card file&apos;s name, %2 the extensions known (&quot;a .bin/.mfd/.dump, .eml, .mct or .json file&quot;).</extracomment>
        <translation>%1：未知的扩展名；卡片映像应为 %2</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>a .bin/.mfd/.dump, .eml, .mct or .json file</source>
        <extracomment>What a card image file&apos;s name ends in, as in &quot;a card image is a .bin/.mfd/.dump, .eml, .mct or .json file&quot;.</extracomment>
        <translation>.bin/.mfd/.dump、.eml、.mct 或 .json 文件</translation>
    </message>
    <message>
        <location line="+19"/>
        <location line="+22"/>
        <source>unknown format</source>
        <translation>未知格式</translation>
    </message>
    <message>
        <location line="+16"/>
        <location line="+12"/>
        <location filename="../../issuance/issuance_file.cpp" line="+245"/>
        <location filename="../../issuance/journal_schema.cpp" line="+84"/>
        <location line="+14"/>
        <location filename="../../issuance/write_transaction.cpp" line="+32"/>
        <source>%1: %2</source>
        <extracomment>%1 is a card file&apos;s name, %2 what is wrong with it (&quot;holds 12 blocks; ...&quot;).</extracomment>
        <translation>%1：%2</translation>
    </message>
    <message>
        <location filename="../../card/json_format.cpp" line="+40"/>
        <source>SectorKeys &quot;%1&quot; %2: expected %3 hexadecimal digits, found %4</source>
        <extracomment>%1 is a sector&apos;s number, %2 the member&apos;s name in the file (KeyA, KeyB or AccessConditions).</extracomment>
        <translation>SectorKeys &quot;%1&quot; %2：应为 %3 个十六进制数字，实际为 %4</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>SectorKeys &quot;%1&quot; %2: %3 disagrees with block %4</source>
        <extracomment>%1 is a sector&apos;s number, %2 the member&apos;s name in the file (KeyA, KeyB or AccessConditions), %3 its hexadecimal digits.</extracomment>
        <translation>SectorKeys &quot;%1&quot; %2：%3 与块 %4 不一致</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>block %1 is known only in part</source>
        <translation>块 %1 只有部分已知</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>block %1 holds key A known only in part</source>
        <translation>块 %1 中的密钥A只有部分已知</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>block %1 holds access bytes known only in part</source>
        <translation>块 %1 中的控制字只有部分已知</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>block %1 holds key B known only in part</source>
        <translation>块 %1 中的密钥B只有部分已知</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>block %1</source>
        <translation>块 %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>sector %1</source>
        <translation>扇区 %1</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>line %1, column %2: %3 is given twice</source>
        <extracomment>%3 is &quot;block 5&quot;, &quot;sector 2&quot; or a member&apos;s name in quotes.</extracomment>
        <translation>行 %1，第 %2 列：%3 出现了两次</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>line %1, column %2: %3: %4 is given twice</source>
        <extracomment>%3 names the object in the file (SectorKeys &quot;1&quot;); %4 is &quot;block 5&quot;, &quot;sector 2&quot; or a member&apos;s name in quotes.</extracomment>
        <translation>行 %1，第 %2 列：%3：%4 出现了两次</translation>
    </message>
    <message>
        <location line="+15"/>
        <location filename="../../issuance/issuance_file.cpp" line="+223"/>
        <source>line %1, column %2: %3</source>
        <extracomment>%3 is what the JSON reader said.</extracomment>
        <translation>行 %1，第 %2 列：%3</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>line 1, column 1: expected a JSON object</source>
        <translation>行 1，第 1 列：应为 JSON 对象</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>holds no &quot;blocks&quot; object</source>
        <extracomment>Said of a card file, after its name (&quot;dump.json: holds no ...&quot;).</extracomment>
        <translation>不含 &quot;blocks&quot; 对象</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>blocks: %1 is not a block number 0-63 of a 1K card</source>
        <translation>blocks：%1 不是 1K 卡的块号（0-63）</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>blocks &quot;%1&quot;: expected 32 hexadecimal digits, found %2</source>
        <translation>blocks &quot;%1&quot;：应为 32 个十六进制数字，实际为 %2</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>SectorKeys: %1 is not a sector 0-15 of a 1K card with an object of keys</source>
        <translation>SectorKeys：%1 不是带有密钥对象的 1K 卡扇区（0-15）</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Card UID: expected hexadecimal digits, found %1</source>
        <translation>Card UID：应为十六进制数字，实际为 %1</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>%1; a .json file holds a block (or a trailer&apos;s key or access bytes) whole or not at all: save it as .mct, which can hold it</source>
        <extracomment>%1 says which block, or which key or access bytes of a trailer, is not wholly known.</extracomment>
        <translation>%1；.json 文件中的块（或尾块的密钥或控制字）只能完整保存或完全不保存：请另存为 .mct，它可以保存这种数据</translation>
    </message>
    <message>
        <location filename="../../card/key_list.cpp" line="+21"/>
        <source>%1: line %2: %3 is not a key of 12 hexadecimal digits</source>
        <extracomment>%1 is the key file&apos;s name, %3 the line as written in it.</extracomment>
        <translation>%1：行 %2：%3 不是由 12 个十六进制数字组成的密钥</translation>
    </message>
    <message>
        <location filename="../../card/mct_format.cpp" line="+50"/>
        <source>line %1: sector %2 has %3 blocks before the next header; it needs 4</source>
        <translation>行 %1：扇区 %2 在下一个扇区标题之前有 %3 个块；需要 4 个</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>line %1: expected a sector number 0-39 after &apos;+Sector:&apos;, found %2</source>
        <translation>行 %1：&apos;+Sector:&apos; 之后应为扇区号（0-39），实际为 %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>line %1: sector %2 is beyond a 1K card (sectors 0-15)</source>
        <translation>行 %1：扇区 %2 超出了 1K 卡的范围（扇区 0-15）</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>line %1: sector %2 appears twice</source>
        <translation>行 %1：扇区 %2 出现了两次</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>line %1: expected a &apos;+Sector: N&apos; line first, found %2</source>
        <translation>行 %1：开头应为 &apos;+Sector: N&apos; 行，实际为 %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>line %1: sector %2 is marked dead after its blocks</source>
        <translation>行 %1：扇区 %2 在其块之后又被标记为无法读取</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>line %1: sector %2 has more than 4 blocks</source>
        <translation>行 %1：扇区 %2 的块多于 4 个</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>line %1: expected a block of 32 hexadecimal digits (&apos;-&apos; for unknown), found %2</source>
        <translation>行 %1：应为由 32 个十六进制数字组成的块（未知的用 &apos;-&apos; 表示），实际为 %2</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>holds no &apos;+Sector: N&apos; line</source>
        <extracomment>Said of a card file, after its name (&quot;dump.mct: holds no ...&quot;).</extracomment>
        <translation>不含 &apos;+Sector: N&apos; 行</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>sector %1 has %2 blocks at the end of the file; it needs 4</source>
        <translation>文件结束时扇区 %1 有 %2 个块；需要 4 个</translation>
    </message>
    <message>
        <location filename="../../card/raw_format.cpp" line="+12"/>
        <source>holds %1 bytes; a raw card image holds exactly 1024</source>
        <extracomment>Said of a card file, after its name (&quot;dump.bin: holds 1000 bytes; ...&quot;).</extracomment>
        <translation>含有 %1 字节；原始卡片映像必须恰好为 1024 字节</translation>
    </message>
    <message>
        <location filename="../../card/trailer_check.cpp" line="+32"/>
        <source>access bytes %1: three bytes of conditions are needed</source>
        <translation>控制字 %1：需要三个字节的访问条件</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>access bytes %1: their inverted copies do not match, which blocks the sector for good</source>
        <translation>控制字 %1：其取反副本不一致，这会永久锁死该扇区</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>access bytes %1: no key could ever write this sector&apos;s trailer again</source>
        <translation>控制字 %1：此后任何密钥都无法再写入该扇区的尾块</translation>
    </message>
    <message>
        <location filename="../../card/unknown_refusal.cpp" line="+28"/>
        <source>a %1 file has no way to say &quot;unknown&quot;, and %2 bytes of this card are unknown (sector %3 was not read); save it as .mct or .json, which can hold unknown bytes</source>
        <extracomment>%1 is a file name&apos;s ending such as &quot;.bin&quot;, %2 a count of bytes, %3 the sector not read.</extracomment>
        <translation>%1 文件无法表示“未知”，而此卡有 %2 个字节未知（扇区 %3 未读取）；请另存为 .mct 或 .json，它们可以保存未知字节</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>a %1 file has no way to say &quot;unknown&quot;, and %2 bytes of this card are unknown (sectors %3 were not read); save it as .mct or .json, which can hold unknown bytes</source>
        <extracomment>%1 is a file name&apos;s ending such as &quot;.bin&quot;, %2 a count of bytes, %3 the sectors not read (&quot;2, 7-15&quot;).</extracomment>
        <translation>%1 文件无法表示“未知”，而此卡有 %2 个字节未知（扇区 %3 未读取）；请另存为 .mct 或 .json，它们可以保存未知字节</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>a %1 file has no way to say &quot;unknown&quot;, and %2 bytes of this card are unknown (the first is block %3, byte %4); save it as .mct or .json, which can hold unknown bytes</source>
        <extracomment>%1 is a file name&apos;s ending such as &quot;.bin&quot;, %2 a count of bytes; %3 and %4 place the first unknown byte.</extracomment>
        <translation>%1 文件无法表示“未知”，而此卡有 %2 个字节未知（第一个位于块 %3，字节 %4）；请另存为 .mct 或 .json，它们可以保存未知字节</translation>
    </message>
    <message>
        <location filename="../../link/port_hint.h" line="+10"/>
        <source>hint: to use serial ports without root, the user must be in the &apos;dialout&apos; group (sudo adduser &quot;$USER&quot; dialout, then log in again)</source>
        <translation>提示：要以非 root 用户使用串口，该用户必须属于 dialout 组（执行 sudo adduser &quot;$USER&quot; dialout，然后重新登录）</translation>
    </message>
    <message>
        <location filename="../../operations/batch.cpp" line="+20"/>
        <source>polled %1, answered %2</source>
        <translation>寻到的卡是 %1，应答的卡却是 %2</translation>
    </message>
    <message>
        <location filename="../../operations/card_walk.cpp" line="+54"/>
        <source>another card (%1) answered instead of %2</source>
        <translation>应答的是另一张卡（%1），而不是 %2</translation>
    </message>
    <message>
        <location line="+20"/>
        <location filename="../../operations/restore_write.cpp" line="+30"/>
        <location line="+50"/>
        <source>the card left the field</source>
        <translation>卡片已离开感应区</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>no card in the field</source>
        <translation>感应区内没有卡片</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>a reply&apos;s check byte is wrong</source>
        <translation>应答的校验字节错误</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>a reply the reader never sends for a read</source>
        <translation>读卡器对读卡请求不会发出这样的应答</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the reader answered with status %1 (%2)</source>
        <translation>读卡器应答的状态为 %1（%2）</translation>
    </message>
    <message>
        <location line="+14"/>
        <location filename="../../operations/restore_write.cpp" line="+143"/>
        <location line="+48"/>
        <source>interrupted</source>
        <translation>已中断</translation>
    </message>
    <message>
        <location filename="../../operations/perform.cpp" line="+29"/>
        <location line="+10"/>
        <source>%1; the request may still have reached the card</source>
        <translation>%1；请求可能已经到达卡片</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>no reply from the reader within %1 ms; the request may still have reached the card</source>
        <translation>读卡器在 %1 毫秒内没有应答；请求可能已经到达卡片</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>the request may still have reached the card</source>
        <translation>请求可能已经到达卡片</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>no reply to the read-back</source>
        <translation>回读没有应答</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>the read-back&apos;s reply has a wrong check byte</source>
        <translation>回读的应答校验字节错误</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the read-back got no reply of its own: what came is garbled or answers another request</source>
        <translation>回读没有得到它自己的应答：收到的内容已损坏或是另一条请求的应答</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>the read-back says %1</source>
        <translation>回读结果：%1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the key cannot read the sector back</source>
        <translation>该密钥无法回读此扇区</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>another card answered the read-back</source>
        <translation>回读时应答的是另一张卡</translation>
    </message>
    <message>
        <location line="+5"/>
        <location filename="../../operations/restore_write.cpp" line="-68"/>
        <source>the sector reads back otherwise</source>
        <translation>扇区回读的内容与写入的不同</translation>
    </message>
    <message>
        <location filename="../../operations/restore_plan.cpp" line="+40"/>
        <source>sector %1: block 0 could not be read from the card, so it cannot be kept</source>
        <translation>扇区 %1：无法从卡上读出块 0，因此无法保留它</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>sector %1: block %2 is unknown in the file; the data is not written</source>
        <translation>扇区 %1：文件中块 %2 未知；不写入数据</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>sector %1: block 0 is read-only and kept as the card has it; blocks 1-2 from the file</source>
        <translation>扇区 %1：块 0 只读，保留卡上原有内容；块 1-2 取自文件</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>sector %1: the reader writes blocks 0-2 in one go; a card that keeps block 0 read-only refuses the whole write</source>
        <translation>扇区 %1：读卡器一次写入块 0-2；块 0 只读的卡会拒绝整次写入</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>sector %1: no key known that may write the data</source>
        <translation>扇区 %1：没有已知的密钥可以写入数据</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>sector %1: %2; the key is chosen without them</source>
        <translation>扇区 %1：%2；选择密钥时不参考它们</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>sector %1: the card&apos;s present access bytes cannot be read; the trailer is written with %2, which the file&apos;s access bytes let write it, and with %3 only if the card refuses %2</source>
        <translation>扇区 %1：无法读取卡上现有的控制字；尾块用%2写入（文件中的控制字允许它写尾块），仅当卡片拒绝%2时才改用%3</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>sector %1: the card&apos;s present access bytes cannot be read; the trailer is written with %2, which the file&apos;s access bytes let write it; the other key is not known</source>
        <translation>扇区 %1：无法读取卡上现有的控制字；尾块用%2写入（文件中的控制字允许它写尾块）；另一个密钥未知</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>sector %1: the card&apos;s present access bytes cannot be read; the trailer is written with %2, and with %3 only if the card refuses %2</source>
        <translation>扇区 %1：无法读取卡上现有的控制字；尾块用%2写入，仅当卡片拒绝%2时才改用%3</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>sector %1: the card&apos;s present access bytes cannot be read; the trailer is written with %2; the other key is not known</source>
        <translation>扇区 %1：无法读取卡上现有的控制字；尾块用%2写入；另一个密钥未知</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>sector %1: the trailer is not wholly known in the file (keys or access bytes unknown); it is not written</source>
        <translation>扇区 %1：文件中的尾块不完整（密钥或控制字未知）；不写入尾块</translation>
    </message>
    <message>
        <location line="+7"/>
        <location filename="../../operations/same_card_image.cpp" line="+31"/>
        <source>sector %1: trailer refused: %2</source>
        <translation>扇区 %1：拒绝写入尾块：%2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>sector %1: no key known that may write the trailer</source>
        <translation>扇区 %1：没有已知的密钥可以写入尾块</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>key A</source>
        <translation>密钥A</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>key B</source>
        <translation>密钥B</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>sector %1: not in the file (it could not be read when the file was made)</source>
        <translation>扇区 %1：不在文件中（生成文件时未能读出）</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>sector %1: no key known that opens it on this card</source>
        <translation>扇区 %1：没有已知的密钥能打开这张卡上的该扇区</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>the file&apos;s access bytes %1 are malformed (their inverted copies disagree)</source>
        <translation>文件中的控制字 %1 格式错误（正反码不一致）</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the file does not know the access bytes</source>
        <translation>文件中没有控制字</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>blocks 1-2</source>
        <translation>块 1-2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>blocks 0-2</source>
        <translation>块 0-2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>sector %1: %2 already hold what the file holds; only the trailer is written</source>
        <translation>扇区 %1：%2 已与文件内容相同；只写入尾块</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>sector %1: %2 already hold what the file holds; nothing to write</source>
        <translation>扇区 %1：%2 已与文件内容相同；无需写入</translation>
    </message>
    <message>
        <location filename="../../operations/restore_write.cpp" line="-188"/>
        <source>key %1 %2</source>
        <translation>密钥%1 %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>the card in the field could not be checked</source>
        <translation>无法核对感应区内的卡片</translation>
    </message>
    <message>
        <location line="+4"/>
        <location filename="../../operations/same_card_run.cpp" line="+219"/>
        <source>nothing was written: %1</source>
        <translation>没有写入任何内容：%1</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>sector %1: %2; whether the card took the %3 is unknown</source>
        <translation>扇区 %1：%2；不知道卡片是否已写入%3</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>sector %1 (%2) to card %3</source>
        <translation>扇区 %1（%2）写入了卡 %3</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>the %1 of sector %2 was written to another card (%3), not to %4</source>
        <translation>扇区 %2 的%1写入了另一张卡（%3），而不是 %4</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>another card (%1) answered the %2 write of sector %3 and refused it</source>
        <translation>另一张卡（%1）应答了扇区 %3 的%2写入并拒绝了它</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>the reply was not understood</source>
        <translation>无法理解应答</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 during the %2 write of sector %3; whether the card took it is unknown</source>
        <translation>写入扇区 %3 的%2时%1；不知道卡片是否已写入</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>trailer</source>
        <translation>尾块</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 refused (%2)</source>
        <translation>%1被拒绝（%2）</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>%1 with %2</source>
        <translation>%1 用%2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>the trailer write was refused: %1</source>
        <translation>尾块写入被拒绝：%1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>sector %1: the trailer: %2; trying %3</source>
        <translation>扇区 %1：尾块：%2；改用%3重试</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 with %2 (%3 refused)</source>
        <translation>%1 用%2（%3被拒绝）</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>the trailer write was refused: %1, then %2</source>
        <translation>尾块写入被拒绝：%1，随后%2</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>data</source>
        <translation>数据</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the data write was refused (%1)</source>
        <translation>数据写入被拒绝（%1）</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>the new key A is not accepted</source>
        <translation>新的密钥A未被接受</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the new key B is not accepted</source>
        <translation>新的密钥B未被接受</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>%1 no longer opens the sector</source>
        <translation>%1已无法打开该扇区</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 may not read the written blocks back</source>
        <translation>%1无权回读写入的块</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 may read only part of the sector back</source>
        <translation>%1只能回读扇区的一部分</translation>
    </message>
    <message>
        <location filename="../../operations/issuance_engine_words.cpp" line="+26"/>
        <source>ok</source>
        <translation>成功</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>no reply from the reader</source>
        <translation>读卡器没有应答</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>a reply of no known shape</source>
        <translation>应答格式无法识别</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the reader found no card to work on</source>
        <translation>读卡器没有找到可操作的卡</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the key was refused</source>
        <translation>密钥被拒绝</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the reader reported a failure</source>
        <translation>读卡器报告失败</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>not sent: the frame would leave the sector unusable</source>
        <translation>未发送：该帧会使扇区无法使用</translation>
    </message>
    <message>
        <location line="-21"/>
        <source>%1 or %2</source>
        <translation>%1 或 %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1, %2</source>
        <translation>%1、%2</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>%1; record %2 stays with card %3 until that card is read back here or the record is released (cardrw-cli journal release)</source>
        <translation>%1；记录 %2 留在卡 %3 上，直到该卡在此读回或该记录被释放（cardrw-cli journal release）</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1; record %2 stays with card %3 until those cards are read back here or the record is released (cardrw-cli journal release)</source>
        <translation>%1；记录 %2 留在卡 %3 上，直到这些卡在此读回或该记录被释放（cardrw-cli journal release）</translation>
    </message>
    <message>
        <location line="+6"/>
        <location filename="../../operations/restore_write.cpp" line="+23"/>
        <source>sector %1: %2</source>
        <translation>扇区 %1：%2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1; the card may hold part of the row</source>
        <translation>%1；卡上可能有该行的部分数据</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>the reader answered for card %1, not the card polled</source>
        <translation>读卡器应答的是卡 %1，而不是寻到的卡</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1 (read back first: the card holds no data of %2, freed)</source>
        <translation>%1（先读回：卡上没有 %2 的数据，已释放）</translation>
    </message>
    <message>
        <location filename="../../operations/issuance_engine.cpp" line="+105"/>
        <source>the run stopped before this attempt&apos;s outcome was known</source>
        <translation>在得知这次尝试的结果之前，发卡已停止</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>this card may hold record %1 of the job, which the file no longer has; nothing was written (release the record with cardrw-cli journal release to give the card another)</source>
        <translation>这张卡可能持有本任务的记录 %1，而文件中已没有这条记录；未写入任何内容（用 cardrw-cli journal release 释放该记录后，这张卡才能领取其他记录）</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>already issued in this job; not written again</source>
        <translation>已在本任务中发卡；不再写入</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>this card was replaced in this job (record %1 re-issued: %2); nothing was written (--again gives it a record)</source>
        <translation>这张卡在本任务中已被替换（记录 %1 已补发：%2）；未写入任何内容（--again 可给它一条记录）</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>no row left for this card: the rows not issued are in doubt and wait for their own cards</source>
        <translation>没有可发给这张卡的行：未发卡的行都处于待定状态，等待各自的卡</translation>
    </message>
    <message>
        <location filename="../../operations/issuance_doubt_check.cpp" line="+132"/>
        <location filename="../../operations/issuance_row_write.cpp" line="+165"/>
        <source>only part of the sector was read</source>
        <translation>只读出了扇区的一部分</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>two readings of sector %1 differ</source>
        <translation>扇区 %1 的两次读取结果不同</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>two readings of the sector differ</source>
        <translation>扇区的两次读取结果不同</translation>
    </message>
    <message>
        <location line="+139"/>
        <source>read back: %1</source>
        <translation>读回：%1</translation>
    </message>
    <message>
        <location line="-107"/>
        <source>the card holds part of the data of %1</source>
        <translation>卡上有 %1 的部分数据</translation>
    </message>
    <message>
        <location line="+60"/>
        <source>read back: the card held part of this row, written again</source>
        <translation>读回：卡上有该行的部分数据，已重新写入</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>read back: the card held part of this row, written again; %1</source>
        <translation>读回：卡上有该行的部分数据，已重新写入；%1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 (written over what was left of %2, freed)</source>
        <translation>%1（已覆盖 %2 的残留数据，已释放）</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>checked: the card already held this row</source>
        <translation>已核对：卡上已有该行</translation>
    </message>
    <message>
        <location filename="../../operations/issuance_row_write.cpp" line="-85"/>
        <source>sector %1, opened before writing: %2; nothing was written</source>
        <translation>扇区 %1 在写入前打开：%2；未写入任何内容</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>the reader answered for card %1, not the card polled; nothing was written (%2)</source>
        <translation>读卡器应答的是卡 %1，而不是寻到的卡；未写入任何内容（%2）</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>write: the reader answered for card %1, not the card polled</source>
        <translation>写卡：读卡器应答的是卡 %1，而不是寻到的卡</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>write: the reader answered for card %1, not the card polled (%2)</source>
        <translation>写卡：读卡器应答的是卡 %1，而不是寻到的卡（%2）</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>%1; card %2 was issued record %3 in this job and may no longer hold its data: that record is in doubt on it</source>
        <translation>%1；卡 %2 在本任务中已发记录 %3，可能已不再保有其数据：该记录在这张卡上待定</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>%1; card %2 held record %3 of job %4 and may no longer hold its data: that record is in doubt on it</source>
        <translation>%1；卡 %2 原有任务 %4 的记录 %3，可能已不再保存其数据：该记录在这张卡上待定</translation>
    </message>
    <message>
        <location line="-51"/>
        <source>write: %1</source>
        <translation>写卡：%1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>write: %1; the card may have been written</source>
        <translation>写卡：%1；卡可能已被写入</translation>
    </message>
    <message>
        <location line="+55"/>
        <source>written, not verified: the reader answered the read-back for card %1</source>
        <translation>已写入，未校验：读卡器对读回的应答来自卡 %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>written, not verified: %1</source>
        <translation>已写入，未校验：%1</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>the sector read back twice differs from the row&apos;s data</source>
        <translation>扇区两次读回的内容都与该行的数据不同</translation>
    </message>
    <message>
        <location line="-3"/>
        <source>written, not verified: two readings of the sector differ</source>
        <translation>已写入，未校验：扇区的两次读取结果不同</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>data written and verified; %1</source>
        <translation>数据已写入并校验；%1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>the keys request was answered for card %1: the keys of either card may have been changed</source>
        <translation>修改密钥的请求由卡 %1 应答：两张卡中任一张的密钥都可能已被修改</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>the reader says the keys were not changed: %1</source>
        <translation>读卡器表示密钥未修改：%1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the keys may have been changed: %1</source>
        <translation>密钥可能已被修改：%1</translation>
    </message>
    <message>
        <location filename="../../operations/restore_write.cpp" line="+19"/>
        <source>sector %1: written, but %2</source>
        <translation>扇区 %1：已写入，但%2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>sector %1: written, not verified: %2</source>
        <translation>扇区 %1：已写入，未校验：%2</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>sector %1 is written but not verified</source>
        <translation>扇区 %1 已写入但未校验</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>sectors %1 are written but not verified</source>
        <translation>扇区 %1 已写入但未校验</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>the read-back was interrupted; %1</source>
        <translation>回读被中断；%1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the read-back stopped: %1; nothing was compared with it; %2</source>
        <translation>回读停止：%1；未与其内容作比较；%2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>the read-back stopped: %1; %2</source>
        <translation>回读停止：%1；%2</translation>
    </message>
    <message>
        <location filename="../../reader/scripted_line.cpp" line="+13"/>
        <location filename="../../reader/serial_line.cpp" line="+87"/>
        <source>the reader&apos;s port was lost</source>
        <translation>读卡器的串口已断开</translation>
    </message>
    <message>
        <location filename="../../issuance/layout.cpp" line="+73"/>
        <location line="+18"/>
        <source>&quot;%1&quot; is missing</source>
        <translation>缺少 &quot;%1&quot;</translation>
    </message>
    <message>
        <location line="-13"/>
        <source>&quot;%1&quot; must be a whole number from %2 to %3</source>
        <translation>&quot;%1&quot; 必须是 %2 到 %3 之间的整数</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>&quot;%1&quot; must be one of %2</source>
        <translation>&quot;%1&quot; 必须是以下之一：%2</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>&quot;%1&quot; must be a text that is not empty</source>
        <translation>&quot;%1&quot; 必须是非空文本</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&quot;%1&quot; holds the control character %2</source>
        <translation>&quot;%1&quot; 含有控制字符 %2</translation>
    </message>
    <message>
        <location line="+109"/>
        <source>a field must be a JSON object</source>
        <translation>字段必须是 JSON 对象</translation>
    </message>
    <message>
        <location line="-76"/>
        <source>a constant takes no &quot;column&quot;: its &quot;value&quot; is written</source>
        <translation>常量不取 &quot;column&quot;：写入的是它的 &quot;value&quot;</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&quot;column&quot; is missing: which column of the list fills it</source>
        <translation>缺少 &quot;column&quot;：应指明由名单的哪一列填入</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>a constant needs a &quot;name&quot;</source>
        <translation>常量需要 &quot;name&quot;</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>&quot;block&quot; 3 is the sector trailer (keys and access bytes): a field takes block 0, 1 or 2</source>
        <translation>&quot;block&quot; 3 是扇区尾块（密钥和控制字）：字段只能放在块 0、1 或 2</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>a value block takes a whole block: offset 0, length 16</source>
        <translation>值块占用整个块：偏移 0，长度 16</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>a date takes 4 bytes (BCD YYYYMMDD)</source>
        <translation>日期占 4 个字节（BCD 码 YYYYMMDD）</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>a number takes 1 to 8 bytes</source>
        <translation>数字占 1 到 8 个字节</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>block %1, offset %2, length %3 runs past block 2 into the sector trailer</source>
        <translation>块 %1、偏移 %2、长度 %3 超出块 2，进入了扇区尾块</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>&quot;%1&quot; does not apply to a field of type %2</source>
        <translation>&quot;%1&quot; 不适用于 %2 类型的字段</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>&quot;pad&quot; must be &quot;00&quot; or &quot;blank&quot;</source>
        <translation>&quot;pad&quot; 必须是 &quot;00&quot; 或 &quot;blank&quot;</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>BCD holds no sign: a signed number takes &quot;be&quot; or &quot;le&quot;</source>
        <translation>BCD 码不能表示正负号：有符号数只能用 &quot;be&quot; 或 &quot;le&quot;</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>&quot;value&quot; must be %1 in hexadecimal</source>
        <translation>&quot;value&quot; 必须是十六进制表示的 %1</translation>
    </message>
    <message>
        <location line="+150"/>
        <source>&quot;record&quot; must name the column that holds each card&apos;s record, in one line</source>
        <translation>&quot;record&quot; 必须用一行文字指明保存每张卡记录号的列</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>%1 fields: no more than %2 fit on a card</source>
        <translation>%1 个字段：一张卡最多只能容纳 %2 个</translation>
    </message>
    <message>
        <location line="-152"/>
        <source>unknown member %1 (a field takes %2)</source>
        <translation>未知成员 %1（字段可用的成员：%2）</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>1 byte</source>
        <translation>1 个字节</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 bytes</source>
        <translation>%1 个字节</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>block %1 byte %2 to block %3 byte %4</source>
        <translation>块 %1 字节 %2 至块 %3 字节 %4</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>block %1, byte %2</source>
        <translation>块 %1，字节 %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>block %1, bytes %2-%3</source>
        <translation>块 %1，字节 %2-%3</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>field %1: the name is taken by the field on line %2</source>
        <translation>字段 %1：该名称已被第 %2 行的字段使用</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>field %1 (sector %2, %3) overlaps field %4 (line %5, %6)</source>
        <translation>字段 %1（扇区 %2，%3）与字段 %4（第 %5 行，%6）重叠</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>a layout is a JSON object</source>
        <translation>布局文件必须是 JSON 对象</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>&quot;%1&quot; is given twice</source>
        <translation>&quot;%1&quot; 出现了两次</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>not a cardrw layout: &quot;cardrw_layout&quot;: %1 is missing</source>
        <translation>不是 cardrw 布局文件：缺少 &quot;cardrw_layout&quot;: %1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>layout version %1: this cardrw reads version %2</source>
        <translation>布局版本 %1：本程序只能读取版本 %2</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>unknown member %1 (a layout takes %2)</source>
        <translation>未知成员 %1（布局可用的成员：%2）</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>&quot;fill&quot; must be one byte in hexadecimal, such as &quot;00&quot;</source>
        <translation>&quot;fill&quot; 必须是一个十六进制字节，例如 &quot;00&quot;</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>&quot;fields&quot; must be a list of at least one field</source>
        <translation>&quot;fields&quot; 必须是至少含一个字段的列表</translation>
    </message>
    <message>
        <location filename="../../issuance/layout_field.cpp" line="+59"/>
        <source>%1 is not UTF-8 text</source>
        <translation>%1 不是 UTF-8 文本</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 holds the control character %2</source>
        <translation>%1 含有控制字符 %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 holds %2, which is not ASCII</source>
        <translation>%1 含有 %2，它不是 ASCII 字符</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>this system cannot encode GB18030</source>
        <translation>本系统无法进行 GB18030 编码</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 takes %2 bytes in %3; the field holds %4</source>
        <extracomment>%3 names the character set: UTF-8, GB18030 or ASCII.</extracomment>
        <translation>%1 按 %3 编码需要 %2 个字节；该字段只能容纳 %4</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>%1 is not a whole number of 0 or more</source>
        <translation>%1 不是大于或等于 0 的整数</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 has more than the %2 digits that %3 BCD bytes hold</source>
        <translation>%1 超过了 %3 个 BCD 字节所能容纳的 %2 位数字</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>%1 is not a whole number</source>
        <translation>%1 不是整数</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>%1 is not a date written YYYY-MM-DD or YYYYMMDD</source>
        <translation>%1 不是按 YYYY-MM-DD 或 YYYYMMDD 书写的日期</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>%1 is not a whole number from %2 to %3</source>
        <translation>%1 不是 %2 到 %3 之间的整数</translation>
    </message>
    <message>
        <location line="-33"/>
        <source>%1 does not fit in %2 (0 to %3)</source>
        <translation>%1 超出了 %2 的范围（0 到 %3）</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>%1 does not fit in %2 (%3 to %4)</source>
        <translation>%1 超出了 %2 的范围（%3 到 %4）</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>%1 is not %2 in hexadecimal</source>
        <translation>%1 不是十六进制表示的 %2</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>little endian</source>
        <translation>小端序</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>BCD</source>
        <translation>BCD 码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>big endian</source>
        <translation>大端序</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>text, %1, padded with blanks</source>
        <translation>文本，%1，以空格补齐</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>text, %1, padded with 00</source>
        <translation>文本，%1，以 00 补齐</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>number 0 or more, %1</source>
        <translation>非负整数，%1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>number, %1</source>
        <translation>整数，%1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>date, BCD YYYYMMDD</source>
        <translation>日期，BCD 码 YYYYMMDD</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>value block, address %1</source>
        <translation>值块，地址 %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>hexadecimal bytes</source>
        <translation>十六进制字节</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>constant</source>
        <translation>常量</translation>
    </message>
    <message>
        <location filename="../../link/port_failure.cpp" line="+19"/>
        <source>the reader at %1 refused the connection: nothing listens there</source>
        <translation>读卡器 %1 拒绝了连接：该处没有程序在监听</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the reader at %1 cannot be reached: its host is not known</source>
        <translation>无法连接读卡器 %1：找不到该主机</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>the reader at %1 cannot be reached: no connection within %2 s</source>
        <translation>无法连接读卡器 %1：%2 秒内未能建立连接</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>the reader at %1 cannot be reached: %2</source>
        <translation>无法连接读卡器 %1：%2</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>the port %1 is in use: another program, or another cardrw, holds it</source>
        <translation>串口 %1 正在使用中：另一个程序或另一个 cardrw 占用了它</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>the port %1 could not be opened: it is a folder or a file, not a serial device</source>
        <translation>无法打开串口 %1：它是文件夹或普通文件，不是串口设备</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the port %1 could not be opened: %2</source>
        <translation>无法打开串口 %1：%2</translation>
    </message>
    <message>
        <location filename="../reader_session.cpp" line="+33"/>
        <source>.</source>
        <translation>。</translation>
    </message>
    <message>
        <location filename="../../operations/same_card_image.cpp" line="-7"/>
        <source>sector %1: block %2 is not wholly known in the image</source>
        <translation>扇区 %1：映像中块 %2 的内容不完整</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>the image holds no sector</source>
        <translation>映像中没有任何扇区</translation>
    </message>
    <message>
        <location filename="../../operations/same_card_run.cpp" line="-135"/>
        <source>the card may hold part of the image; it is written again whole when it comes back</source>
        <translation>卡上可能有映像的一部分；再次放入时会完整重写</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the card holds part of the image</source>
        <translation>卡上有映像的一部分</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>nothing was written to this card</source>
        <translation>这张卡未写入任何内容</translation>
    </message>
    <message>
        <location line="+110"/>
        <source>already written in this job; not written again</source>
        <translation>本任务中已写过；不再写入</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>refused, nothing was written: %1</source>
        <translation>已拒绝，未写入任何内容：%1</translation>
    </message>
    <message>
        <location line="+99"/>
        <source>job &apos;%1&apos; wrote card %2 with other data than this image holds; a changed image is a new job</source>
        <translation>任务“%1”写入卡 %2 的数据与此映像不同；改过的映像是新任务</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>the image is written to no card: %1</source>
        <translation>映像不写入任何卡：%1</translation>
    </message>
    <message>
        <location filename="../../issuance/csv_records.cpp" line="+32"/>
        <source>a quoted field is not closed</source>
        <translation>带引号的字段缺少结尾的引号</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>text after a closing quote</source>
        <translation>结尾的引号之后还有文字</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>a quote inside a field that does not start with one</source>
        <translation>字段不以引号开头，其中却含有引号</translation>
    </message>
    <message>
        <location filename="../../issuance/issuance_file.cpp" line="-412"/>
        <source>missing column %1, which the layout names as the record</source>
        <extracomment>%1 is the column&apos;s name in quotes, as the layout writes it.</extracomment>
        <translation>缺少列 %1，布局指定由该列提供记录</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>missing column %1, which the layout&apos;s field %2 (layout line %3) takes</source>
        <extracomment>%1 is the column&apos;s name in quotes, %2 the layout field&apos;s name in quotes, %3 the line of the layout file where that field is written.</extracomment>
        <translation>缺少列 %1，布局的字段 %2（布局第 %3 行）取用该列</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>column %1 beside a layout, which takes no such column: the layout says what is written; remove the column or name it in the layout</source>
        <extracomment>%1 is &apos;data&apos;, &apos;block0&apos;, &apos;block1&apos; or &apos;block2&apos;: a column of hexadecimal bytes in the list.</extracomment>
        <translation>使用布局时清单中有列 %1，而布局不取用该列：写入什么由布局决定；请删除该列，或在布局中指定它</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>columns &apos;data&apos; and &apos;block0&apos;..&apos;block2&apos; both given: use one or the other</source>
        <extracomment>&apos;data&apos; and &apos;block0&apos; to &apos;block2&apos; are the names of columns as the list&apos;s header writes them.</extracomment>
        <translation>同时给出了列 &apos;data&apos; 和 &apos;block0&apos;..&apos;block2&apos;：只能用其中一种</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>missing column &apos;data&apos; (or columns &apos;block0&apos;, &apos;block1&apos;, &apos;block2&apos;); a list of named columns is issued through its layout</source>
        <translation>缺少列 &apos;data&apos;（或列 &apos;block0&apos;、&apos;block1&apos;、&apos;block2&apos;）；由命名列组成的清单须通过其布局发卡</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>missing column &apos;block0&apos;, &apos;block1&apos; or &apos;block2&apos;: all three are needed</source>
        <translation>缺少列 &apos;block0&apos;、&apos;block1&apos; 或 &apos;block2&apos;：三列缺一不可</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>column %1 appears twice</source>
        <translation>列 %1 出现了两次</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>missing column &apos;record&apos;</source>
        <translation>缺少列 &apos;record&apos;</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>columns &apos;key_a&apos;, &apos;access&apos; and &apos;key_b&apos; go together: all three or none</source>
        <translation>列 &apos;key_a&apos;、&apos;access&apos; 和 &apos;key_b&apos; 必须一起给出：要么三列都有，要么一列都没有</translation>
    </message>
    <message>
        <location line="+48"/>
        <source>record: starts with &apos;%1&apos;, which a spreadsheet takes for the start of a formula</source>
        <extracomment>%1 is the record&apos;s first character: =, +, - or @.</extracomment>
        <translation>记录：以 &apos;%1&apos; 开头，电子表格会把它当作公式的开头</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>record: holds the control character %1; a record is one line of printable text</source>
        <extracomment>%1 names the character by its code, such as U+0009.</extracomment>
        <translation>记录：含有控制字符 %1；记录必须是一行可打印的文字</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>record: holds the invisible character %1; two records could then look the same</source>
        <extracomment>%1 names the character by its code, such as U+200B.</extracomment>
        <translation>记录：含有不可见字符 %1；这样两条记录可能看起来一模一样</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>record: holds the space character %1, not the plain blank; two records could then look the same</source>
        <extracomment>%1 names the character by its code, such as U+00A0.</extracomment>
        <translation>记录：含有空格字符 %1，而不是普通空格；这样两条记录可能看起来一模一样</translation>
    </message>
    <message>
        <location line="+142"/>
        <source>%1 fields where the header has %2</source>
        <extracomment>%1 counts the fields of the row, %2 the columns of the header row.</extracomment>
        <translation>该行有 %1 个字段，而表头有 %2 列</translation>
    </message>
    <message>
        <location line="-100"/>
        <source>record: empty</source>
        <translation>记录：为空</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>record: %1 already on line %2</source>
        <extracomment>%1 is the record in quotes, %2 the line of the list that already holds it.</extracomment>
        <translation>记录：%1 已在第 %2 行出现</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>record: %1 already on line %2 (the same text, its accents written otherwise)</source>
        <extracomment>%1 is the record in quotes, %2 the line of the list that already holds it.</extracomment>
        <translation>记录：%1 已在第 %2 行出现（文字相同，只是重音符号的写法不同）</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>data: %1 is not 48 bytes of hexadecimal digits</source>
        <translation>data：%1 不是由十六进制数字写成的 48 个字节</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>%1: %2 is not 16 bytes of hexadecimal digits</source>
        <extracomment>%1 is the column&apos;s name: block0, block1 or block2.</extracomment>
        <translation>%1：%2 不是由十六进制数字写成的 16 个字节</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>key_a: %1 is not a key of 12 hexadecimal digits</source>
        <translation>key_a：%1 不是由 12 个十六进制数字组成的密码</translation>
    </message>
    <message>
        <location line="-27"/>
        <source>access: %1 is malformed: its inverted copies do not match</source>
        <translation>access：%1 格式错误：控制字的正反码不一致</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>access: %1 would leave the sector trailer unwritable by any key</source>
        <translation>access：%1 会使扇区尾块无法再用任何密码写入</translation>
    </message>
    <message>
        <location line="-10"/>
        <source>access: %1 is not 8 hexadecimal digits</source>
        <translation>access：%1 不是 8 个十六进制数字</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>key_b: %1 is not a key of 12 hexadecimal digits</source>
        <translation>key_b：%1 不是由 12 个十六进制数字组成的密码</translation>
    </message>
    <message>
        <location line="-8"/>
        <source>key_a, access and key_b: fill all three or leave all three empty</source>
        <translation>key_a、access 和 key_b：三项要么都填，要么都留空</translation>
    </message>
    <message>
        <location line="+75"/>
        <source>not UTF-8 text (byte %1): save the file as UTF-8</source>
        <extracomment>%1 is the first byte that is not UTF-8, such as 0xB5.</extracomment>
        <translation>不是 UTF-8 文本（字节 %1）：请将文件另存为 UTF-8 编码</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>the file is empty: a header row and one row per card are needed</source>
        <translation>文件为空：需要一行表头，并且每张卡一行</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>the file has a header row but no rows</source>
        <translation>文件只有表头行，没有数据行</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>line %1: %2</source>
        <translation>行 %1：%2</translation>
    </message>
    <message>
        <location filename="../../issuance/utf8_text.cpp" line="+34"/>
        <source>starts with &apos;%1&apos;, which a spreadsheet takes for the start of a formula</source>
        <extracomment>Said of a name in quotes, after it (the job name &quot;=1&quot; starts with ...); %1 is =, +, - or @.</extracomment>
        <translation>以 &apos;%1&apos; 开头，电子表格会把它当作公式的开头</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>is not UTF-8 text</source>
        <extracomment>Said of a name in quotes, after it (the job name &quot;...&quot; is not UTF-8 text).</extracomment>
        <translation>不是 UTF-8 文本</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>holds the control character %1</source>
        <extracomment>Said of a name in quotes, after it; %1 names the character by its code, such as U+0009.</extracomment>
        <translation>含有控制字符 %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>holds the invisible character %1</source>
        <extracomment>Said of a name in quotes, after it; %1 names the character by its code, such as U+200B.</extracomment>
        <translation>含有不可见字符 %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>holds the space character %1 (only the plain blank is taken)</source>
        <extracomment>Said of a name in quotes, after it; %1 names the character by its code, such as U+00A0.</extracomment>
        <translation>含有空格字符 %1（只接受普通空格）</translation>
    </message>
    <message>
        <location filename="../../card/printable_text.cpp" line="+64"/>
        <source>&apos;%1&apos;... (%2 bytes)</source>
        <extracomment>%1 is the first characters of a long value, %2 its whole length in bytes.</extracomment>
        <translation>&apos;%1&apos;…（共 %2 个字节）</translation>
    </message>
    <message>
        <location filename="../../issuance/changed_records.cpp" line="+22"/>
        <source>line %1: record %2</source>
        <translation>行 %1：记录 %2</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>%1: job &apos;%2&apos; issued this record with other data than the list holds now; nothing was written (a changed list is a new job: give it another name)
  %3</source>
        <translation>%1：任务“%2”曾用与清单现有数据不同的数据发过这条记录；没有写入任何内容（改过的清单是新任务：请给它另起一个名称）
  %3</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1: job &apos;%2&apos; issued these records with other data than the list holds now; nothing was written (a changed list is a new job: give it another name)
  %3</source>
        <translation>%1：任务“%2”曾用与清单现有数据不同的数据发过这些记录；没有写入任何内容（改过的清单是新任务：请给它另起一个名称）
  %3</translation>
    </message>
    <message>
        <location filename="../../issuance/journal_open.cpp" line="+35"/>
        <source>journal %1 is not an SQLite database; it is left as it is</source>
        <translation>日志 %1 不是 SQLite 数据库；保持原样不变</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>cannot read journal %1: %2</source>
        <translation>无法读取日志 %1：%2</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>journal %1 is a link to nothing; give the file it should name</source>
        <translation>日志 %1 是指向不存在目标的链接；请给出它应指向的文件</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>the lock file %1.lock of journal %2 names no process: if no cardrw-cli issues on this journal, remove the lock file</source>
        <translation>日志 %2 的锁文件 %1.lock 未注明任何进程：如果没有 cardrw-cli 正在用这个日志发卡，请删除该锁文件</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>journal %1 is in use by another issuing process (pid %2); only one may issue on a journal at a time</source>
        <translation>日志 %1 正被另一个发卡进程使用（pid %2）；同一时间只能有一个进程用一个日志发卡</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>journal %1 is in use by another issuing process (pid %2 on %3); only one may issue on a journal at a time</source>
        <translation>日志 %1 正被另一个发卡进程使用（%3 上的 pid %2）；同一时间只能有一个进程用一个日志发卡</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>cannot create the lock file %1.lock next to journal %2: is its directory writable?</source>
        <translation>无法在日志 %2 旁创建锁文件 %1.lock：它所在的目录可写吗？</translation>
    </message>
    <message>
        <location line="+145"/>
        <source>the journal path is empty</source>
        <translation>日志路径为空</translation>
    </message>
    <message>
        <location line="-137"/>
        <source>journal %1 is a directory, not a file</source>
        <translation>日志 %1 是目录，不是文件</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>journal %1 is not a regular file (a device, a pipe or a socket)</source>
        <translation>日志 %1 不是普通文件（而是设备、管道或套接字）</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>no journal at %1</source>
        <translation>%1 处没有日志</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>the journal&apos;s folder %1 does not exist</source>
        <translation>日志所在的文件夹 %1 不存在</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>cannot create the journal&apos;s directory %1</source>
        <translation>无法创建日志目录 %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>journal %1 is read-only: issuing needs to write to it</source>
        <translation>日志 %1 是只读的：发卡需要写入日志</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>journal %1 is read-only: settling a record needs to write to it</source>
        <translation>日志 %1 是只读的：处理记录需要写入日志</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the journal&apos;s directory %1 is read-only: the journal keeps its write-ahead log there</source>
        <translation>日志目录 %1 是只读的：日志的预写日志文件存放在那里</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>journal %1 has %2 names (hard links); SQLite keeps a log beside each name, so only a journal with one name is safe to write (a symbolic link is fine)</source>
        <translation>日志 %1 有 %2 个名称（硬链接）；SQLite 会在每个名称旁保存一份预写日志，因此只有一个名称的日志才能安全写入（符号链接没有问题）</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Qt&apos;s SQLite driver is missing (Debian package libqt6sql6-sqlite)</source>
        <translation>缺少 Qt 的 SQLite 驱动（Debian 软件包 libqt6sql6-sqlite）</translation>
    </message>
    <message>
        <location line="+102"/>
        <source>cannot open journal %1: %2</source>
        <translation>无法打开日志 %1：%2</translation>
    </message>
    <message>
        <location line="-65"/>
        <source>journal %1 has version %2, newer than this program&apos;s %3: use a newer cardrw-cli</source>
        <translation>日志 %1 的版本为 %2，比本程序的版本 %3 新：请使用更新的 cardrw-cli</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>journal %1 is an SQLite database but not a cardrw journal; it is left as it is</source>
        <translation>日志 %1 是 SQLite 数据库，但不是 cardrw 日志；保持原样不变</translation>
    </message>
    <message>
        <location line="+67"/>
        <location line="+7"/>
        <source>journal %1 is empty</source>
        <translation>日志 %1 是空的</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>journal %1 cannot be put in WAL mode: %2</source>
        <translation>日志 %1 无法切换到 WAL 模式：%2</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>journal %1 has the older version %2; no room to bring a copy up to date: %3</source>
        <translation>日志 %1 是旧版本 %2；没有空间制作副本并升级：%3</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>journal %1 has the older version %2; it could not be copied to bring it up to date: %3</source>
        <translation>日志 %1 是旧版本 %2；无法复制它来升级：%3</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>journal %1 has the older version %2; its copy could not be opened: %3</source>
        <translation>日志 %1 是旧版本 %2；无法打开它的副本：%3</translation>
    </message>
    <message>
        <location filename="../../issuance/journal.cpp" line="+59"/>
        <location line="+104"/>
        <location line="+52"/>
        <location line="+35"/>
        <location line="+187"/>
        <location line="+12"/>
        <source>journal %1: %2</source>
        <translation>日志 %1：%2</translation>
    </message>
    <message>
        <location filename="../../issuance/journal_guard.cpp" line="+46"/>
        <source>journal %1 was emptied or cut short by another program while this run used it; nothing more is written to it or to any card</source>
        <translation>日志 %1 在本次发卡使用期间被其他程序清空或截短；不再向它或任何卡写入</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>journal %1 was written over by another program, not through SQLite (a copy put over it?), while this run used it; nothing more is written to it or to any card</source>
        <translation>日志 %1 在本次发卡使用期间被其他程序绕过 SQLite 改写（是否有副本被复制覆盖到它上面？）；不再向它或任何卡写入</translation>
    </message>
    <message>
        <location line="+63"/>
        <source>journal %1 no longer holds the attempt this run journalled for record %2 on card %3: another program put older contents into it while this run used it (a backup restored?); nothing more is written to it or to any card. The cards this run handled are in its output: see that the journal holds them before issuing on it again, then remove %4</source>
        <translation>日志 %1 中已没有本次发卡为卡 %3 上的记录 %2 记下的尝试：在本次发卡使用期间，其他程序把较旧的内容写入了它（是否恢复了备份？）；不再向它或任何卡写入。本次发卡处理过的卡都在它的输出中：请确认日志包含这些卡后再在其上发卡，然后删除 %4</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>%1. What this run could still read of it is saved in %2: check it (cardrw-cli journal --journal %2) before giving it as the journal</source>
        <translation>%1。本次发卡仍能读到的内容已保存到 %2：请先检查它（cardrw-cli journal --journal %2），再将它用作日志</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>journal %1 was replaced by another file while this run used it; nothing more is written to it or to any card. Its attempts are all in %2: give that file as the journal to go on</source>
        <translation>日志 %1 在本次发卡使用期间被另一个文件替换；不再向它或任何卡写入。它的所有尝试都在 %2 中：请把该文件作为日志继续</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>journal %1 was moved while this run used it; nothing more is written to it or to any card. Its attempts are all in %2: give that file as the journal to go on</source>
        <translation>日志 %1 在本次发卡使用期间被移走；不再向它或任何卡写入。它的所有尝试都在 %2 中：请把该文件作为日志继续</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>journal %1 was replaced by another file while this run used it; nothing more is written to it or to any card</source>
        <translation>日志 %1 在本次发卡使用期间被另一个文件替换；不再向它或任何卡写入</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>journal %1 was removed while this run used it; nothing more is written to it or to any card</source>
        <translation>日志 %1 在本次发卡使用期间被删除；不再向它或任何卡写入</translation>
    </message>
    <message>
        <location line="-30"/>
        <location line="+36"/>
        <source>%1, and its attempts could not be saved (%2): they are lost when this run ends</source>
        <translation>%1，且它的尝试无法保存（%2）：本次发卡结束时它们将丢失</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1. Its attempts are saved in %2: give that file as the journal to go on</source>
        <translation>%1。它的尝试已保存在 %2 中：请把该文件作为日志继续</translation>
    </message>
    <message>
        <location filename="../../issuance/journal.cpp" line="-351"/>
        <source>journal %1: cannot record an attempt: %2</source>
        <translation>日志 %1：无法记录尝试：%2</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>journal %1: cannot record an attempt&apos;s outcome</source>
        <translation>日志 %1：无法记录尝试的结果</translation>
    </message>
    <message>
        <location line="+121"/>
        <source>journal %1: cannot take the next record</source>
        <translation>日志 %1：无法取下一条记录</translation>
    </message>
    <message>
        <location line="+84"/>
        <source>journal %1: cannot release record %2: %3</source>
        <translation>日志 %1：无法释放记录 %2：%3</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+70"/>
        <source>journal %1: cannot release record %2</source>
        <translation>日志 %1：无法释放记录 %2</translation>
    </message>
    <message>
        <location line="-56"/>
        <source>journal %1: cannot re-issue record %2</source>
        <translation>日志 %1：无法补发记录 %2</translation>
    </message>
    <message>
        <location line="+16"/>
        <location line="+62"/>
        <source>journal %1: cannot put record %2 in doubt</source>
        <translation>日志 %1：无法将记录 %2 设为待定</translation>
    </message>
    <message>
        <location filename="../../issuance/journal_file.cpp" line="+46"/>
        <source>journal %1 is refused: %2 says the journal that was here was lost from under a run (%3). Give the file that holds its attempts as the journal, or put it back under this name; remove %2 only if this name is to start another journal</source>
        <translation>拒绝使用日志 %1：%2 表明原来在此处的日志在发卡期间丢失（%3）。请将保存其尝试记录的文件用作日志，或将其放回此名称下；只有当此名称要开始另一个日志时才删除 %2</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>journal %1 is empty, but the write-ahead log %2 lies beside its name</source>
        <translation>日志 %1 是空的，但它的名称旁有预写日志 %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>journal %1 does not exist, but the write-ahead log %2 lies beside its name</source>
        <translation>日志 %1 不存在，但它的名称旁有预写日志 %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1: the journal that was here was moved or removed while it was in use, and that log may hold its last attempts; give the journal where it is now (a journal opened here would issue its records again). If that journal is gone for good, remove %2 and %3-shm before starting a new one here</source>
        <translation>%1：原来在这里的日志在使用期间被移走或删除，该预写日志可能保存着它最后的尝试；请给出日志现在所在的位置（在这里新开的日志会把它的记录重新发一遍）。如果那个日志已永久丢失，请先删除 %2 和 %3-shm，再在这里开始新的日志</translation>
    </message>
    <message>
        <location filename="../../issuance/journal_schema.cpp" line="-18"/>
        <source>cannot migrate the journal</source>
        <translation>无法升级日志</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>cannot migrate the journal to version %1: %2</source>
        <translation>无法将日志升级到版本 %1：%2</translation>
    </message>
    <message>
        <location filename="../../issuance/journal_schema.h" line="+33"/>
        <source>the journal is in use by another process (its lock was held for more than 5 s)</source>
        <translation>日志正被另一个进程使用（其锁被占用超过 5 秒）</translation>
    </message>
    <message>
        <location filename="../../issuance/other_jobs.cpp" line="+24"/>
        <source>card %1 holds record %2 of job %3</source>
        <translation>卡 %1 持有任务 %3 的记录 %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>card %1 may hold record %2 of job %3</source>
        <translation>卡 %1 可能持有任务 %3 的记录 %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1; %2</source>
        <translation>%1；%2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1; nothing was written (a card is written over another job&apos;s record only when the operator says so)</source>
        <translation>%1；未写入任何内容（只有操作员同意，才会覆盖另一任务的记录写卡）</translation>
    </message>
    <message>
        <location filename="../../issuance/job_rules.cpp" line="+21"/>
        <source>empty</source>
        <translation>为空</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>only blanks</source>
        <translation>只有空格</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>longer than %1 bytes</source>
        <extracomment>Said after the name of a text (the reason, --operator); %1 is a number of bytes.</extracomment>
        <translation>超过%1字节</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>begins or ends with a blank</source>
        <extracomment>Said of a name in quotes, after it (the reason &quot; lost&quot; begins or ends with a blank).</extracomment>
        <translation>开头或结尾有空格</translation>
    </message>
    <message>
        <location filename="../../reader/serial_line.cpp" line="-45"/>
        <source>interrupted while connecting to the reader at %1; nothing was sent</source>
        <translation>连接 %1 的读卡器时被中断；没有发送任何数据</translation>
    </message>
    <message>
        <location filename="../../link/port_failure.cpp" line="-39"/>
        <source>the reader at %1 closed the connection at once, before answering anything; it (or its device server) may be serving another program</source>
        <translation>%1 的读卡器在应答之前立即关闭了连接；它（或它的设备服务器）可能正在为另一个程序服务</translation>
    </message>
    <message>
        <location filename="../../reader/serial_line.cpp" line="+44"/>
        <source>the connection to the reader at %1 was lost</source>
        <translation>与读卡器 %1 的连接已断开</translation>
    </message>
    <message>
        <location filename="../../link/tcp_address.cpp" line="+64"/>
        <source>the address &apos;%1&apos; opens a &apos;[&apos; it never closes</source>
        <translation>地址“%1”中的“[”没有对应的“]”</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>the address &apos;%1&apos; has &apos;%2&apos; after its host, not &apos;:PORT&apos;</source>
        <translation>地址“%1”在主机之后是“%2”，而不是“:端口”</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>the address &apos;%1&apos; has &apos;%2&apos; in brackets, not an IPv6 address</source>
        <translation>地址“%1”方括号中的“%2”不是 IPv6 地址</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>the address &apos;%1&apos; names a user (USER@): a reader&apos;s address takes none, only HOST:PORT</source>
        <translation>地址“%1”含有用户名（USER@）：读卡器地址不接受用户名，只接受 HOST:PORT</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>the address &apos;%1&apos; holds an IPv6 address without brackets ([ADDRESS]:PORT)</source>
        <translation>地址“%1”中的 IPv6 地址没有加方括号（[地址]:端口）</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>the address &apos;%1&apos; has &apos;%2&apos; as its host, which is neither a host name nor an address</source>
        <translation>地址“%1”的主机“%2”既不是主机名也不是地址</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>the address &apos;%1&apos; names no host</source>
        <translation>地址“%1”没有指定主机</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>the address &apos;%1&apos; names no port (HOST:PORT)</source>
        <translation>地址“%1”没有指定端口（主机:端口）</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>the address &apos;%1&apos; has the port &apos;%2&apos;, not a number from 0 to 65535</source>
        <translation>地址“%1”的端口“%2”不是 0 到 65535 之间的数字</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the address &apos;%1&apos; has the port &apos;%2&apos;, not a number from 1 to 65535</source>
        <translation>地址“%1”的端口“%2”不是 1 到 65535 之间的数字</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>&apos;%1&apos; is no address a reader can be reached at: a reader on the network is tcp://HOST:PORT, one on a serial line is named by its device</source>
        <translation>“%1”不是可以连接读卡器的地址：网络上的读卡器写作 tcp://主机:端口，串口上的读卡器写作其设备名</translation>
    </message>
    <message>
        <location filename="../../reader/system_pcsc_port.cpp" line="+60"/>
        <source>the reader %1 is gone: %2</source>
        <translation>读卡器 %1 已断开：%2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the reader %1 failed: %2</source>
        <translation>读卡器 %1 出错：%2</translation>
    </message>
    <message>
        <location line="+101"/>
        <source>the reader %1 is in use by another program</source>
        <translation>读卡器 %1 正在使用中：另一个程序占用了它</translation>
    </message>
    <message>
        <location line="+82"/>
        <source>the reader %1 cannot be opened: no PC/SC service answers (%2)</source>
        <translation>无法打开读卡器 %1：没有应答的 PC/SC 服务（%2）</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>there is no PC/SC reader %1: the system lists none</source>
        <translation>没有 PC/SC 读卡器 %1：系统中没有任何 PC/SC 读卡器</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>there is no PC/SC reader %1; the system lists %2</source>
        <translation>没有 PC/SC 读卡器 %1；系统中的读卡器为 %2</translation>
    </message>
    <message>
        <location filename="../../reader/pcsc_line.cpp" line="+84"/>
        <source>the card left the reader %1, or was reset, before the response came</source>
        <translation>应答到来之前，卡片已离开读卡器 %1，或被复位</translation>
    </message>
    <message>
        <location line="+111"/>
        <source>the reader %1 cannot beep</source>
        <translation>读卡器 %1 无法蜂鸣</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>sector %1: this reader changes key B only together with key A; nothing was written</source>
        <translation>扇区 %1：此读卡器只能与 A 密码一起修改 B 密码；未写入任何内容</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>the reader %1 refused %2… with %3: it takes keys otherwise than the profile %4 says; choose its profile (cardrw-cli --profile, the station&apos;s profile box)</source>
        <translation>读卡器 %1 拒绝了 %2…，应答 %3：它装载密码的方式与配置 %4 所说的不同；请选择它的配置（cardrw-cli --profile，或工作站的配置框）</translation>
    </message>
    <message>
        <location line="+219"/>
        <source>sector %1: key B is not given and its access conditions do not let key A read it, so the trailer cannot be written whole; nothing was written</source>
        <translation>扇区 %1：未给出 B 密码，且其控制字不允许用 A 密码读出 B 密码，无法完整写入控制块；未写入任何内容</translation>
    </message>
    <message>
        <location filename="../../reader/scripted_pcsc_port.cpp" line="+17"/>
        <source>the reader %1 is gone: it was unplugged or the PC/SC service stopped</source>
        <translation>读卡器 %1 已断开：已被拔出或 PC/SC 服务已停止</translation>
    </message>
    <message>
        <location filename="../../reader/pcsc_reader_line.cpp" line="+33"/>
        <source>PC/SC lists no reader named &apos;%1&apos;: it lists none (none is plugged in, or the PC/SC service is not running)</source>
        <translation>PC/SC 中没有名为“%1”的读卡器：PC/SC 未列出任何读卡器（没有插入读卡器，或 PC/SC 服务未运行）</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>PC/SC lists no reader named &apos;%1&apos;; it lists %2</source>
        <translation>PC/SC 中没有名为“%1”的读卡器；它列出的有 %2</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>pcsc: names no reader; give pcsc:NAME</source>
        <translation>pcsc: 后未给出读卡器名称；请写成 pcsc:名称</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>a PC/SC reader&apos;s name holds no control character (a line break, a tab)</source>
        <translation>PC/SC 读卡器的名称中不能有控制字符（换行、制表符）</translation>
    </message>
</context>
<context>
    <name>cardrw::station::ByteDelegate</name>
    <message>
        <location filename="../byte_delegate.cpp" line="+14"/>
        <source>Byte %1 of block %2, two hexadecimal digits</source>
        <translation>块 %2 的第 %1 字节，两位十六进制数</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Two hexadecimal digits, 00 to FF; Esc leaves the byte as it was</source>
        <translation>两位十六进制数，00 到 FF；按 Esc 保持该字节不变</translation>
    </message>
</context>
<context>
    <name>cardrw::station::CardMapModel</name>
    <message>
        <location filename="../card_map_model.cpp" line="+92"/>
        <source>unknown: this byte was not read</source>
        <translation>未知：该字节未读出</translation>
    </message>
    <message>
        <location line="+48"/>
        <source>changed</source>
        <translation>已修改</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Sector</source>
        <translation>扇区</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Block</source>
        <translation>块</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Kind</source>
        <translation>类型</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Text</source>
        <translation>文本</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Details</source>
        <translation>详情</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Changed</source>
        <translation>已修改</translation>
    </message>
</context>
<context>
    <name>cardrw::station::CompareDialog</name>
    <message>
        <location filename="../compare_dialog.cpp" line="+34"/>
        <source>Compare: %1 and %2</source>
        <translation>比较：%1 与 %2</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>The same: every byte known on either side is known on both and equal.</source>
        <translation>相同：任一侧已知的字节在两侧均已知且相等。</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n byte(s) differ</source>
        <translation>
            <numerusform>%n 个字节不同</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>%n byte(s) known on one side only</source>
        <translation>
            <numerusform>%n 个字节仅一侧已知</numerusform>
        </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1, %2, and the UIDs differ.</source>
        <translation>%1，%2，且卡号（UID）不同。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1, %2.</source>
        <translation>%1，%2。</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+18"/>
        <source>%1 %2</source>
        <comment>one sentence after another</comment>
        <translation>%1%2</translation>
    </message>
    <message numerus="yes">
        <location line="-17"/>
        <source>%n sector(s) unknown on both sides, not compared.</source>
        <translation>
            <numerusform>%n 个扇区两侧均未知，未比较。</numerusform>
        </translation>
    </message>
    <message>
        <location line="+6"/>
        <source>First card: %1</source>
        <translation>第一张卡：%1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Second card: %1</source>
        <translation>第二张卡：%1</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Marked bytes are bold and underlined.</source>
        <translation>有差异的字节以粗体加下划线标出。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>What differs</source>
        <translation>差异</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Hide identical sectors</source>
        <translation>隐藏相同的扇区(&amp;H)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Close the comparison</source>
        <translation>关闭比较</translation>
    </message>
</context>
<context>
    <name>cardrw::station::IssuanceView</name>
    <message>
        <location filename="../issuance_view.cpp" line="+39"/>
        <location line="+106"/>
        <source>Choose a list of records and a job name, check the list, then start.</source>
        <translation>选择记录清单和任务名，检查清单，然后开始。</translation>
    </message>
    <message>
        <location line="-87"/>
        <source>Result of the last issuance action</source>
        <translation>上一次发卡操作的结果</translation>
    </message>
    <message>
        <location line="+469"/>
        <source>Export the issuer&apos;s list</source>
        <translation>导出发卡清单</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>CSV files (*.csv)</source>
        <translation>CSV 文件 (*.csv)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Export the audit trail</source>
        <translation>导出审计记录</translation>
    </message>
    <message>
        <location line="-381"/>
        <source>Choose the card image and a job name, check the image, then start.</source>
        <translation>选择卡片映像和任务名，检查映像，然后开始。</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Error: %1</source>
        <translation>错误：%1</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>Choose the list of records first.</source>
        <translation>请先选择记录清单。</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>The journal cannot be used: %1</source>
        <translation>无法使用日志：%1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The journal has no attempts yet.</source>
        <translation>日志中尚无尝试。</translation>
    </message>
    <message>
        <location line="-21"/>
        <source>Choose the card image first.</source>
        <translation>请先选择卡片映像。</translation>
    </message>
    <message>
        <location line="+74"/>
        <source>The key &quot;%1&quot; is not 12 hexadecimal digits.</source>
        <translation>密码“%1”不是12位十六进制数字。</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Choose the journal file.</source>
        <translation>请选择日志文件。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Operator</source>
        <translation>操作员</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Your name, journalled with every card of this job:</source>
        <translation>您的姓名，会随本任务的每张卡记入日志：</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Nothing started: the job needs the operator&apos;s name.</source>
        <translation>未开始：任务需要操作员姓名。</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Open the reader&apos;s port first.</source>
        <translation>请先打开读卡器的串口。</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>The reader is busy with other card work.</source>
        <translation>读卡器正忙于其他卡片操作。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Job &quot;%1&quot;: present the cards one at a time; each gets the card image.</source>
        <translation>任务“%1”：请逐张放卡；每张卡都写入卡片映像。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Issuing job &quot;%1&quot;: present the cards one at a time.</source>
        <translation>正在执行任务“%1”：请逐张放卡。</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Place the next card</source>
        <translation>请放入下一张卡</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Place the card for %1</source>
        <translation>请放入 %1 的卡</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+44"/>
        <source>Every record of the job is issued.</source>
        <translation>任务的每条记录都已发卡。</translation>
    </message>
    <message numerus="yes">
        <location line="-42"/>
        <source>Records that wait for the cards that may hold them, or for a release: %n.</source>
        <translation>
            <numerusform>等待可能持有它们的卡或等待释放的记录：%n 条。</numerusform>
        </translation>
    </message>
    <message>
        <location line="+11"/>
        <source>%1 cards a minute</source>
        <translation>每分钟 %1 张卡</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>no card yet</source>
        <translation>尚无卡片</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>cards a minute from the second card on</source>
        <translation>每分钟张数从第二张卡起计算</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>Pausing: the card in hand is finished first.</source>
        <translation>正在暂停：先完成手上的卡。</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+19"/>
        <source>Job &quot;%1&quot; stopped.</source>
        <translation>任务“%1”已停止。</translation>
    </message>
    <message>
        <location line="-13"/>
        <source>Stopping: the card in hand is finished first.</source>
        <translation>正在停止：先完成手上的卡。</translation>
    </message>
    <message>
        <location line="-19"/>
        <source>Job &quot;%1&quot; is done: every record is issued.</source>
        <translation>任务“%1”已完成：每条记录都已发卡。</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Paused. Resume goes on with job &quot;%1&quot;.</source>
        <translation>已暂停。点“继续”接着执行任务“%1”。</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+3"/>
        <source>Job &quot;%1&quot; stopped: %2</source>
        <translation>任务“%1”已停止：%2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Paused: no card is taken until Resume (F5).</source>
        <translation>已暂停：点“继续”（F5）之前不处理任何卡。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Stopped: no card is taken.</source>
        <translation>已停止：不处理任何卡。</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Re-issue %1</source>
        <translation>补发 %1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Release %1</source>
        <translation>释放 %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Why does %1 go to a new card (lost, broken…)?</source>
        <translation>为什么要把 %1 发到新卡（丢失、损坏…）？</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Why is %1 freed for other cards?</source>
        <translation>为什么要释放 %1 供其他卡使用？</translation>
    </message>
    <message numerus="yes">
        <location line="-89"/>
        <source>%1 written and verified; %n card(s) presented since Start; %2</source>
        <translation>
            <numerusform>已写入并核对 %1 张；开始以来已放入 %n 张卡；%2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+6"/>
        <source>%1 of %2 issued, %3 left; %n card(s) presented since Start; %4</source>
        <translation>
            <numerusform>已发 %1 / %2，剩余 %3；开始以来已放入 %n 张卡；%4</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../overwrite_question.cpp" line="+29"/>
        <source>Card %1 holds record %2 of job %3.</source>
        <translation>卡 %1 持有任务 %3 的记录 %2。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Card %1 may hold record %2 of job %3.</source>
        <translation>卡 %1 可能持有任务 %3 的记录 %2。</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Write it for this job? Record %1 is then released as overwritten.</source>
        <translation>为本任务写这张卡吗？记录 %1 随后将作为被覆盖释放。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Write it for this job? Records %1 are then released as overwritten.</source>
        <translation>为本任务写这张卡吗？记录 %1 随后将作为被覆盖释放。</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Another job&apos;s card</source>
        <translation>另一任务的卡</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Write over another job&apos;s card?</source>
        <translation>覆盖另一任务的卡吗？</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Write</source>
        <translation>写卡(&amp;W)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Write the card for this job, over the other job&apos;s</source>
        <translation>为本任务写卡，覆盖另一任务的记录</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Don&apos;t write</source>
        <translation>不写(&amp;D)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Leave the card as it is for the other job</source>
        <translation>保持卡不变，留给另一任务</translation>
    </message>
</context>
<context>
    <name>cardrw::station::JobForm</name>
    <message>
        <location filename="../job_form.cpp" line="+22"/>
        <source>Job</source>
        <translation>任务</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Card imag&amp;e:</source>
        <translation>卡片映像(&amp;E)：</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Card image written to every card</source>
        <translation>写入每张卡的卡片映像</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>The card image</source>
        <translation>卡片映像</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Li&amp;st:</source>
        <translation>清单(&amp;S)：</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>List of records (CSV)</source>
        <translation>记录清单（CSV）</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>The list of records</source>
        <translation>记录清单</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Lists (*.csv);;All files (*)</source>
        <translation>清单 (*.csv);;所有文件 (*)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>La&amp;yout:</source>
        <translation>布局(&amp;Y)：</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Layout of the card (none: the list holds the data columns)</source>
        <translation>卡片布局（不填：清单自带数据列）</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The card&apos;s layout</source>
        <translation>卡片布局</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Layouts (*.json);;All files (*)</source>
        <translation>布局 (*.json);;所有文件 (*)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>none: the list has data columns of hexadecimal bytes</source>
        <translation>不填：清单带有十六进制字节的数据列</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Jour&amp;nal:</source>
        <translation>日志(&amp;N)：</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Journal file</source>
        <translation>日志文件</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>The journal</source>
        <translation>日志</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Journals (*.sqlite);;All files (*)</source>
        <translation>日志 (*.sqlite);;所有文件 (*)</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>each record of a list to a card of its own</source>
        <translation>清单的每条记录各写入一张卡</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>one card image to every card presented</source>
        <translation>同一个卡片映像写入每张放入的卡</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>What the job writes</source>
        <translation>任务写入的内容</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Writes:</source>
        <translation>写入(&amp;W)：</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Browse…</source>
        <translation>浏览…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Choose: %1</source>
        <translation>选择：%1</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Job name</source>
        <translation>任务名</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+111"/>
        <source>the list&apos;s file name, as cardrw-cli issue names it</source>
        <translation>清单的文件名，与 cardrw-cli issue 的命名相同</translation>
    </message>
    <message>
        <location line="-110"/>
        <source>&amp;Job name:</source>
        <translation>任务名(&amp;J)：</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Operator&apos;s name</source>
        <translation>操作员姓名</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Oper&amp;ator:</source>
        <translation>操作员(&amp;A)：</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Sector written (a layout names its own)</source>
        <translation>写入的扇区（布局自带扇区）</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Sec&amp;tor:</source>
        <translation>扇区(&amp;T)：</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>key A</source>
        <translation>A密码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>key B</source>
        <translation>B密码</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Key type that opens the sectors</source>
        <translation>打开扇区所用的密码类型</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Key type:</source>
        <translation>密码类型：</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Key that opens the sectors, 12 hexadecimal digits</source>
        <translation>打开扇区的密码，12位十六进制数字</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Key:</source>
        <translation>密码(&amp;K)：</translation>
    </message>
    <message>
        <location line="+18"/>
        <location line="+56"/>
        <source>C&amp;heck the list</source>
        <translation>检查清单(&amp;H)</translation>
    </message>
    <message>
        <location line="-55"/>
        <location line="+56"/>
        <source>Check every row of the list against the layout</source>
        <translation>按布局检查清单的每一行</translation>
    </message>
    <message>
        <location line="-55"/>
        <location line="+89"/>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <location line="-88"/>
        <location line="+90"/>
        <source>Start issuing</source>
        <translation>开始发卡</translation>
    </message>
    <message>
        <location line="-88"/>
        <source>Pa&amp;use</source>
        <translation>暂停(&amp;U)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Pause after the card in hand</source>
        <translation>处理完手上的卡后暂停</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop the job after the card in hand</source>
        <translation>处理完手上的卡后停止任务</translation>
    </message>
    <message numerus="yes">
        <location line="+39"/>
        <source>the layout writes sector(s) %1</source>
        <translation>
            <numerusform>布局写入扇区 %1</numerusform>
        </translation>
    </message>
    <message>
        <location line="+9"/>
        <source>C&amp;heck the image</source>
        <translation>检查映像(&amp;H)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Check that the card image can be written to a card</source>
        <translation>检查卡片映像能否写入卡片</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the image&apos;s file name, as cardrw-cli issue names it</source>
        <translation>映像的文件名，与 cardrw-cli issue 的命名相同</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Resume</source>
        <translation>继续</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Resume issuing</source>
        <translation>继续发卡</translation>
    </message>
</context>
<context>
    <name>cardrw::station::JournalTable</name>
    <message>
        <location filename="../journal_table.cpp" line="+68"/>
        <location line="+11"/>
        <location line="+13"/>
        <source>The journal&apos;s table cannot be shown: %1</source>
        <translation>无法显示日志表：%1</translation>
    </message>
</context>
<context>
    <name>cardrw::station::OutcomePanel</name>
    <message>
        <location filename="../outcome_panel.cpp" line="+37"/>
        <source>Line</source>
        <translation>行</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Column</source>
        <translation>列</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Problem</source>
        <translation>问题</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The record the next card takes</source>
        <translation>下一张卡将写入的记录</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The last card&apos;s outcome</source>
        <translation>上一张卡的结果</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Why, for the last card</source>
        <translation>上一张卡的原因</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Counts of the job</source>
        <translation>任务计数</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Problems of the list, by line</source>
        <translation>清单的问题，按行列出</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>✓ Card %1 written and verified</source>
        <translation>✓ 卡 %1 已写入并核对无误</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>• Card %1 was written in this job already: not written again</source>
        <translation>• 卡 %1 已在本任务中写过：不再写入</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>? Card %1 in doubt: present it again to write it whole</source>
        <translation>? 卡 %1 待定：请再次放入以完整重写</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+8"/>
        <source>✗ Card %1 not issued</source>
        <translation>✗ 卡 %1 未发卡</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>✓ %1 issued to card %2</source>
        <translation>✓ %1 已发到卡 %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>• Card %1 holds %2 already: not written again</source>
        <translation>• 卡 %1 已持有 %2：不再写入</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>? %1 in doubt on card %2: present the card again</source>
        <translation>? %1 在卡 %2 上待定：请再次放入该卡</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>✗ %1 not issued to card %2</source>
        <translation>✗ %1 未发到卡 %2</translation>
    </message>
    <message numerus="yes">
        <location line="+29"/>
        <source>Problems in the list: %n (nothing is written until there are none)</source>
        <translation>
            <numerusform>清单中的问题：%n 个（全部解决之前不写任何卡）</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Problems in the layout %1: %n</source>
        <translation>
            <numerusform>布局 %1 中的问题：%n 个</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>cardrw::station::ReaderBar</name>
    <message>
        <location filename="../reader_bar.cpp" line="+33"/>
        <source>Serial port</source>
        <translation>串口</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Serial port, device path or network address</source>
        <translation>串口、设备路径或网络地址</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The reader: a serial port found on this computer, a device path, tcp://HOST:PORT for a reader behind a serial device server (baud rate and parity are then the server&apos;s), or a PC/SC reader, listed by its name with (PC/SC) after it and typed as pcsc:NAME (it has a profile instead of a baud rate and parity)</source>
        <translation>读卡器：本机找到的串口、设备路径、经串口服务器连接的读卡器的 tcp://主机:端口（此时波特率和校验位由串口服务器决定），或 PC/SC 读卡器：以其名称列出，后面标有 (PC/SC)，手动输入时写作 pcsc:名称（它没有波特率和校验位，而有配置）</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&amp;Port:</source>
        <translation>串口(&amp;P)：</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Baud rate</source>
        <translation>波特率</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Baud:</source>
        <translation>波特率(&amp;B)：</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>odd</source>
        <translation>奇校验</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>even</source>
        <translation>偶校验</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>mark</source>
        <translation>标记校验</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>space</source>
        <translation>空格校验</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Parity</source>
        <translation>校验位</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Pa&amp;rity:</source>
        <translation>校验位(&amp;R)：</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>PC/SC reader profile</source>
        <translation>PC/SC 读卡器配置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>How the PC/SC reader takes card commands: the profile its name selects, or the one of another reader (a reader its name does not tell, or one that acts as another)</source>
        <translation>PC/SC 读卡器接受卡片命令的方式：按其名称选定的配置，或另一种读卡器的配置（名称无法识别的读卡器，或模仿另一种读卡器的读卡器）</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Profil&amp;e:</source>
        <translation>配置(&amp;E)：</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Card in the field</source>
        <translation>感应区内的卡片</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Automatic (by name)</source>
        <translation>自动（按名称）</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Standard, for other readers (%1)</source>
        <translation>标准，用于其他读卡器（%1）</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 (%2)</source>
        <comment>a reader&apos;s name, then its profile&apos;s id</comment>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>%1 (PC/SC)</source>
        <comment>a PC/SC reader&apos;s name</comment>
        <translation>%1 (PC/SC)</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>C&amp;lose</source>
        <translation>关闭(&amp;L)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>&amp;Open port</source>
        <translation>打开串口(&amp;O)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Close the port</source>
        <translation>关闭串口</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Open the port</source>
        <translation>打开串口</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Port closed</source>
        <translation>串口已关闭</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Looking for a card…</source>
        <translation>正在寻卡…</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Card %1 in the field</source>
        <translation>感应区内有卡片 %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>No card in the field</source>
        <translation>感应区内无卡片</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The reader does not answer</source>
        <translation>读卡器无应答</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>More than one card in the field</source>
        <translation>感应区内有多张卡片</translation>
    </message>
</context>
<context>
    <name>cardrw::station::ReaderSession</name>
    <message>
        <location filename="../reader_session.cpp" line="+13"/>
        <source>there is no reader profile %1</source>
        <translation>没有读卡器配置 %1</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>the port was closed</source>
        <translation>串口已关闭</translation>
    </message>
</context>
<context>
    <name>cardrw::station::RecordPanel</name>
    <message>
        <location filename="../record_panel.cpp" line="+32"/>
        <source>all records</source>
        <translation>全部记录</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>waiting</source>
        <translation>等待中</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>issued</source>
        <translation>已发卡</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>problems (in doubt, failed, released, re-issued)</source>
        <translation>有问题的（待定、失败、已释放、已补发）</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Which records the table shows</source>
        <translation>表中显示哪些记录</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Show:</source>
        <translation>显示：</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>record or card</source>
        <translation>记录或卡号</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Search the records by record or card</source>
        <translation>按记录或卡号搜索</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Search:</source>
        <translation>搜索：</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Records of the job and where each stands</source>
        <translation>任务的记录及各自状态</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Re-issue…</source>
        <translation>补发…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Re-issue the chosen record to a new card</source>
        <translation>把所选记录补发到新卡</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Release…</source>
        <translation>释放…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Release the chosen record in doubt for other cards</source>
        <translation>释放所选的待定记录，供其他卡使用</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>E&amp;xport…</source>
        <translation>导出(&amp;X)…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Export the issuer&apos;s list of cards</source>
        <translation>导出发卡清单</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Au&amp;dit export…</source>
        <translation>审计导出(&amp;D)…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Export every attempt, release and re-issue</source>
        <translation>导出每次尝试、释放和补发</translation>
    </message>
</context>
<context>
    <name>cardrw::station::RecordTableModel</name>
    <message>
        <location filename="../record_table_model.cpp" line="+87"/>
        <source>issued</source>
        <translation>已发卡</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>in doubt</source>
        <translation>待定</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>released</source>
        <translation>已释放</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>re-issued</source>
        <translation>已补发</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>waiting</source>
        <translation>等待中</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>No.</source>
        <translation>序号</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Record</source>
        <translation>记录</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>State</source>
        <translation>状态</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Card UID</source>
        <translation>卡片UID</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Card number</source>
        <translation>卡号</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Attempts</source>
        <translation>尝试次数</translation>
    </message>
</context>
<context>
    <name>cardrw::station::StationWindow</name>
    <message>
        <location filename="../station_window.cpp" line="+45"/>
        <source>cardrw station</source>
        <translation>cardrw 读写卡工作台</translation>
    </message>
    <message>
        <location line="+271"/>
        <source>Port %1 open.</source>
        <translation>串口 %1 已打开。</translation>
    </message>
    <message>
        <location line="-248"/>
        <source>%1
%2</source>
        <comment>a report, then what happened after it</comment>
        <translation>%1
%2</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+4"/>
        <location line="+3"/>
        <source>The port closed: %1</source>
        <translation>串口已关闭：%1</translation>
    </message>
    <message>
        <location line="-4"/>
        <source>%1
%2</source>
        <comment>the port&apos;s loss, then the good report of the work before it</comment>
        <translation>%1
%2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Before that: %1</source>
        <translation>在此之前：%1</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>sector %1 of %2, %3 requests</source>
        <translation>第 %1/%2 个扇区，已发 %3 条指令</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Open the reader&apos;s port, then read a card; or open a card file.</source>
        <translation>请先打开读卡器串口再读卡，或打开一个卡片文件。</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Pages: card map or issuance</source>
        <translation>页面：卡片图或发卡</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Key profile tried first</source>
        <translation>优先尝试的密钥方案</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Keys tried first:</source>
        <translation>优先密钥(&amp;K)：</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Card map: 16 sectors of 4 blocks</source>
        <translation>卡片数据：16 个扇区，每扇区 4 块</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Sector</source>
        <translation>扇区</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Block</source>
        <translation>块</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Changed</source>
        <translation>已修改</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Progress of the card work</source>
        <translation>卡片操作进度</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Cancel</source>
        <translation>取消(&amp;C)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cancel the card work</source>
        <translation>取消卡片操作</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Result of the last action</source>
        <translation>上一操作的结果</translation>
    </message>
    <message>
        <location line="-66"/>
        <location filename="../station_window_actions.cpp" line="+86"/>
        <source>Card &amp;map</source>
        <translation>卡片图(&amp;M)</translation>
    </message>
    <message>
        <location line="+2"/>
        <location filename="../station_window_actions.cpp" line="+1"/>
        <source>&amp;Issuance</source>
        <translation>发卡(&amp;I)</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Traffic log</source>
        <translation>通信记录</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Traffic log: every frame sent and received, in hexadecimal</source>
        <translation>通信记录：收发的每一帧（十六进制）</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Co&amp;py log</source>
        <translation>复制记录(&amp;P)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Copy the traffic log</source>
        <translation>复制通信记录</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sa&amp;ve log…</source>
        <translation>保存记录(&amp;V)…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save the traffic log to a file</source>
        <translation>将通信记录保存到文件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Clea&amp;r log</source>
        <translation>清空记录(&amp;R)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Clear the traffic log</source>
        <translation>清空通信记录</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Save the traffic log</source>
        <translation>保存通信记录</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Text files (*.txt *.log);;All files (*)</source>
        <translation>文本文件 (*.txt *.log);;所有文件 (*)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The log was not saved: %1: %2</source>
        <translation>记录未保存：%1：%2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The log was saved to %1.</source>
        <translation>记录已保存到 %1。</translation>
    </message>
    <message>
        <location filename="../station_window_actions.cpp" line="-24"/>
        <source>&amp;Open…</source>
        <translation>打开(&amp;O)…</translation>
    </message>
    <message>
        <location line="+76"/>
        <source>Open a card file</source>
        <translation>打开卡片文件</translation>
    </message>
    <message>
        <location line="-74"/>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save &amp;As…</source>
        <translation>另存为(&amp;A)…</translation>
    </message>
    <message>
        <location line="+86"/>
        <source>Save the card</source>
        <translation>保存卡片</translation>
    </message>
    <message>
        <location line="-77"/>
        <source>&amp;Read card</source>
        <translation>读卡(&amp;R)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Write to card…</source>
        <translation>写卡(&amp;W)…</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Ctrl+W</source>
        <translation>Ctrl+W</translation>
    </message>
    <message>
        <location line="-8"/>
        <source>&amp;Compare with file…</source>
        <translation>与文件比较(&amp;C)…</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Ctrl+D</source>
        <translation>Ctrl+D</translation>
    </message>
    <message>
        <location line="+90"/>
        <source>Compare the card map with a file</source>
        <translation>将卡片数据与文件比较</translation>
    </message>
    <message>
        <location line="-86"/>
        <source>Compare the card in the &amp;field with a file…</source>
        <translation>将感应区内的卡片与文件比较(&amp;F)…</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Ctrl+Shift+D</source>
        <translation>Ctrl+Shift+D</translation>
    </message>
    <message>
        <location line="+93"/>
        <source>Compare the card in the field with a file</source>
        <translation>将感应区内的卡片与文件比较</translation>
    </message>
    <message>
        <location line="-81"/>
        <source>Add a &amp;key file…</source>
        <translation>添加密钥文件(&amp;K)…</translation>
    </message>
    <message>
        <location line="+96"/>
        <source>A key file: one key of 12 hexadecimal digits a line</source>
        <translation>密钥文件：每行一个 12 位十六进制密钥</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Key files (*.keys *.dic *.txt);;All files (*)</source>
        <translation>密钥文件 (*.keys *.dic *.txt);;所有文件 (*)</translation>
    </message>
    <message>
        <location line="-96"/>
        <source>&amp;Forget the key files</source>
        <translation>不再使用密钥文件(&amp;F)</translation>
    </message>
    <message>
        <location line="-15"/>
        <source>Compare &amp;two files…</source>
        <translation>比较两个文件(&amp;T)…</translation>
    </message>
    <message>
        <location line="+101"/>
        <source>The first card file</source>
        <translation>第一个卡片文件</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The second card file</source>
        <translation>第二个卡片文件</translation>
    </message>
    <message>
        <location line="-94"/>
        <source>&amp;Edit block…</source>
        <translation>编辑块(&amp;E)…</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Ctrl+E</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <location line="-2"/>
        <source>Cance&amp;l card work</source>
        <translation>取消卡片操作(&amp;L)</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Save found keys as a &amp;profile…</source>
        <translation>将找到的密钥存为方案(&amp;P)…</translation>
    </message>
    <message>
        <location line="+106"/>
        <source>Save found keys as a profile</source>
        <translation>将找到的密钥存为方案</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Name of the profile (the kind of card):</source>
        <translation>方案名称（卡片种类）：</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Replace the profile?</source>
        <translation>替换该密钥方案？</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The profile &quot;%1&quot; exists. Replace its keys with the keys found on this card?</source>
        <translation>密钥方案“%1”已存在。用本卡找到的密钥替换其中的密钥吗？</translation>
    </message>
    <message>
        <location line="-120"/>
        <source>&amp;Quit</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Open &amp;recent</source>
        <translation>最近打开(&amp;R)</translation>
    </message>
    <message>
        <location line="-20"/>
        <source>&amp;Card</source>
        <translation>卡片(&amp;C)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;View</source>
        <translation>视图(&amp;V)</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>Ctrl+1</source>
        <translation>Ctrl+1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ctrl+2</source>
        <translation>Ctrl+2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Traffic &amp;log</source>
        <translation>通信记录(&amp;L)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Main actions</source>
        <translation>主要操作</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>More actions</source>
        <translation>更多操作</translation>
    </message>
    <message>
        <location filename="../station_window.cpp" line="+16"/>
        <source>every saved profile</source>
        <translation>所有已保存的密钥方案</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>Error: %1</source>
        <translation>错误：%1</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Choose the reader&apos;s port first.</source>
        <translation>请先选择读卡器的串口。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Opening %1…</source>
        <translation>正在打开 %1…</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>PC/SC reader %1 open, with the profile %2.</source>
        <translation>PC/SC 读卡器 %1 已打开，使用配置 %2。</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Cancelling: the work stops after the request under way.</source>
        <translation>正在取消：当前指令完成后停止操作。</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Discard the changes?</source>
        <translation>放弃修改？</translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>%n block(s) of the card map changed since it was read or opened. Discard the changes?</source>
        <translation>
            <numerusform>卡片数据自读出或打开以来有 %n 个块被修改。放弃这些修改吗？</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../station_window_card_work.cpp" line="+79"/>
        <source>The card was not read: %1</source>
        <translation>未能读卡：%1</translation>
    </message>
    <message numerus="yes">
        <location line="+11"/>
        <source>Card %1: %2 of 16 sectors read, %n request(s).</source>
        <translation>
            <numerusform>卡片 %1：已读 %2/16 个扇区，共 %n 条指令。</numerusform>
        </translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The read stopped in sector %1: %2. The map shows what was read; the rest is unknown.</source>
        <translation>读卡在扇区 %1 中止：%2。表中显示已读出的内容，其余为未知。</translation>
    </message>
    <message>
        <location filename="../station_window_files.cpp" line="+84"/>
        <source>%1 holds no key; it is not added.</source>
        <translation>%1 中没有密钥；未添加。</translation>
    </message>
    <message numerus="yes">
        <location filename="../station_window_card_work.cpp" line="+143"/>
        <source>Written and verified: sector(s) %1.</source>
        <translation>
            <numerusform>已写入并校验：扇区 %1。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Unchanged: sector(s) %1.</source>
        <translation>
            <numerusform>未改变：扇区 %1。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Skipped for problems, as chosen: sector(s) %1.</source>
        <translation>
            <numerusform>按选择跳过有问题的扇区：扇区 %1。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Failed: sector(s) %1.</source>
        <translation>
            <numerusform>失败：扇区 %1。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Written, not verified: sector(s) %1.</source>
        <translation>
            <numerusform>已写入，未校验：扇区 %1。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Possibly written (the card or the line went during the write): sector(s) %1.</source>
        <translation>
            <numerusform>可能已写入（写卡过程中卡片离开或线路中断）：扇区 %1。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>Not reached: sector(s) %1.</source>
        <translation>
            <numerusform>未执行到：扇区 %1。</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../station_window.cpp" line="+44"/>
        <source>Quitting once the card work under way has stopped…</source>
        <translation>正在进行的卡片操作停止后即退出…</translation>
    </message>
    <message>
        <location filename="../station_window_card_work.cpp" line="-151"/>
        <location line="+8"/>
        <location line="+77"/>
        <source>%1 %2</source>
        <comment>one sentence after another</comment>
        <translation>%1%2</translation>
    </message>
    <message>
        <location line="-76"/>
        <source>Sectors with no key found are unknown.</source>
        <translation>未找到密钥的扇区为未知。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Reading the card…</source>
        <translation>正在读卡…</translation>
    </message>
    <message>
        <location filename="../station_window_files.cpp" line="-56"/>
        <source>Opened %1: %2 unknown bytes.</source>
        <translation>已打开 %1：%2 个字节未知。</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>%1: not saved: the name must end in %2</source>
        <translation>%1：未保存：文件名须以 %2 结尾</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1: not saved: %2</source>
        <translation>%1：未保存：%2</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Saved to %1.</source>
        <translation>已保存到 %1。</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>the card map</source>
        <translation>卡片数据</translation>
    </message>
    <message>
        <location filename="../station_window_card_work.cpp" line="+22"/>
        <source>The card was not compared: %1</source>
        <translation>未能比较卡片：%1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>card %1</source>
        <translation>卡片 %1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Reading the card to compare it…</source>
        <translation>正在读卡以进行比较…</translation>
    </message>
    <message numerus="yes">
        <location filename="../station_window_files.cpp" line="+28"/>
        <source>%1: %n key(s), tried after the profiles and the default keys.</source>
        <translation>
            <numerusform>%1：%n 个密钥，在密钥方案和默认密钥之后尝试。</numerusform>
        </translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Only the profiles and the default keys are tried now.</source>
        <translation>现在只尝试密钥方案和默认密钥。</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>then the default keys</source>
        <translation>然后是默认密钥</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>then the default keys and %1</source>
        <translation>然后是默认密钥和 %1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The profile was not saved: %1</source>
        <translation>方案未保存：%1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The keys found were saved as the profile &quot;%1&quot;.</source>
        <translation>找到的密钥已存为方案“%1”。</translation>
    </message>
    <message>
        <location filename="../station_window_card_work.cpp" line="+13"/>
        <source>Nothing to write: the card map holds no sector.</source>
        <translation>无可写内容：卡片数据中没有任何扇区。</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Nothing was written: %1</source>
        <translation>未写入任何内容：%1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>no card answered</source>
        <translation>没有卡片应答</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The card in the field is %1.</source>
        <translation>感应区内的卡片为 %1。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The card map is of card %1.</source>
        <translation>卡片数据来自卡片 %1。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The plan is open: nothing is written until it is accepted.</source>
        <translation>写卡计划已打开：确认之前不会写入任何内容。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Write to the card?</source>
        <translation>写卡？</translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Write %n sector(s) to card %1 now?</source>
        <translation>
            <numerusform>现在将 %n 个扇区写入卡片 %1 吗？</numerusform>
        </translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Nothing was written.</source>
        <translation>未写入任何内容。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Reading the card to plan the write…</source>
        <translation>正在读卡以制定写卡计划…</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Writing to the card…</source>
        <translation>正在写卡…</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Written to another card: %1.</source>
        <translation>写到了另一张卡片上：%1。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The write stopped: %1.</source>
        <translation>写卡中止：%1。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Everything planned was written and verified.</source>
        <translation>计划内容已全部写入并校验。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Every sector written was verified; the sectors with problems were left as they were.</source>
        <translation>所有已写入的扇区均已校验；有问题的扇区保持原样。</translation>
    </message>
    <message>
        <location filename="../station_window.cpp" line="-36"/>
        <source>Choose a block in the card map first.</source>
        <translation>请先在卡片数据中选择一个块。</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Block 0 is the manufacturer&apos;s: it is never written.</source>
        <translation>块 0 是厂商块，不能写入。</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Card work under way</source>
        <translation>卡片操作进行中</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Card work is under way. Stop it after the request under way and quit?</source>
        <translation>卡片操作正在进行。在当前指令完成后停止并退出吗？</translation>
    </message>
</context>
<context>
    <name>cardrw::station::TrailerDialog</name>
    <message>
        <location filename="../editors/trailer_dialog.cpp" line="+37"/>
        <source>%1 is unknown: type its 12 hexadecimal digits.</source>
        <translation>%1未知：请输入其 12 位十六进制数。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 needs exactly 12 hexadecimal digits; it has %2.</source>
        <translation>%1须为 12 位十六进制数，现在为 %2 位。</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Edit sector trailer</source>
        <translation>编辑扇区尾块</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>What was unknown or malformed in the card&apos;s own trailer</source>
        <translation>卡片原尾块中未知或格式错误的内容</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Key A, 12 hexadecimal digits</source>
        <translation>密钥A，12 位十六进制数</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Key B, 12 hexadecimal digits</source>
        <translation>密钥B，12 位十六进制数</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>unknown: type 12 hexadecimal digits</source>
        <translation>未知：请输入 12 位十六进制数</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Access condition of the trailer</source>
        <translation>尾块的访问条件</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Access condition of data block %1</source>
        <translation>数据块 %1 的访问条件</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>User byte (byte 9), 2 hexadecimal digits</source>
        <translation>用户字节（第 9 字节），2 位十六进制数</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The access bytes these choices make</source>
        <translation>按所选条件生成的控制字</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>What these access bytes allow</source>
        <translation>这些控制字允许的操作</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Why the new trailer cannot be accepted</source>
        <translation>新尾块不能接受的原因</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Accept the new trailer</source>
        <translation>接受新尾块</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Leave the trailer as it was</source>
        <translation>保留原尾块</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Key &amp;A:</source>
        <translation>密钥A(&amp;A)：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Key &amp;B:</source>
        <translation>密钥B(&amp;B)：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Data block &amp;0:</source>
        <translation>数据块 0(&amp;0)：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Data block &amp;1:</source>
        <translation>数据块 1(&amp;1)：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Data block &amp;2:</source>
        <translation>数据块 2(&amp;2)：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Trailer:</source>
        <translation>尾块(&amp;T)：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;User byte:</source>
        <translation>用户字节(&amp;U)：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Access bytes:</source>
        <translation>控制字：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Allows:</source>
        <translation>允许：</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Key A was unknown; type it, nothing is made up for it.</source>
        <translation>密钥A未知，请输入；程序不会自行填入。</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Key B was unknown; type it, nothing is made up for it.</source>
        <translation>密钥B未知，请输入；程序不会自行填入。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The card&apos;s own access bytes were unknown; the choices start at the transport configuration (FF 07 80, user byte 69).</source>
        <translation>卡片原控制字未知；各项从出厂默认配置开始（FF 07 80，用户字节 69）。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The card&apos;s own access bytes %1 are malformed (their copies disagree); the choices start at the transport configuration (FF 07 80, user byte 69).</source>
        <translation>卡片原控制字 %1 格式错误（正反码不一致）；各项从出厂默认配置开始（FF 07 80，用户字节 69）。</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>The card&apos;s user byte was unknown; it starts at 69.</source>
        <translation>卡片的用户字节未知，从 69 开始。</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>Key A</source>
        <translation>密钥A</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Key B</source>
        <translation>密钥B</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The user byte needs exactly 2 hexadecimal digits.</source>
        <translation>用户字节须为 2 位十六进制数。</translation>
    </message>
</context>
<context>
    <name>cardrw::station::ValueBlockDialog</name>
    <message>
        <location filename="../editors/value_block_dialog.cpp" line="+41"/>
        <source>Edit value block</source>
        <translation>编辑值块</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>What the block held before</source>
        <translation>该块原来的内容</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Value, a whole number from -2147483648 to 2147483647</source>
        <translation>值，-2147483648 到 2147483647 之间的整数</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Address byte, 0 to 255</source>
        <translation>地址字节，0 到 255</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The 16 bytes the block will hold</source>
        <translation>该块将写入的 16 个字节</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Why the value cannot be accepted</source>
        <translation>该值不能接受的原因</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Accept the new value block</source>
        <translation>接受新值块</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Leave the block as it was</source>
        <translation>保留原块</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>&amp;Value:</source>
        <translation>值(&amp;V)：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Address:</source>
        <translation>地址(&amp;A)：</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Block bytes:</source>
        <translation>块数据：</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>The block&apos;s bytes were unknown; it starts at value 0, address 0.</source>
        <translation>该块数据未知，从值 0、地址 0 开始。</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The block does not hold a value block (its copies disagree); it starts at value 0, address 0.</source>
        <translation>该块不是值块（其值与反码不一致），从值 0、地址 0 开始。</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>The value %1 is not a whole number from -2147483648 to 2147483647.</source>
        <translation>值 %1 不是 -2147483648 到 2147483647 之间的整数。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>(empty)</source>
        <translation>（空）</translation>
    </message>
</context>
<context>
    <name>cardrw::station::WritePlanDialog</name>
    <message>
        <location filename="../write_plan_dialog.cpp" line="+15"/>
        <source>Write to the card: the plan</source>
        <translation>写卡计划</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Sector</source>
        <translation>扇区</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>What happens</source>
        <translation>操作</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Notes and problems</source>
        <translation>说明与问题</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The plan, sector by sector</source>
        <translation>逐扇区的写卡计划</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Write the &amp;trailers too (keys and access bytes)</source>
        <translation>同时写尾块（密钥和控制字）(&amp;T)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Skip the sectors with problems and write the others</source>
        <translation>跳过有问题的扇区，写其余扇区(&amp;S)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Summary of the plan</source>
        <translation>计划摘要</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>&amp;Write…</source>
        <translation>写卡(&amp;W)…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Write these sectors to the card</source>
        <translation>将这些扇区写入卡片</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Write nothing</source>
        <translation>不写入</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>not written: problems</source>
        <translation>不写：有问题</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>unchanged: the card holds it already</source>
        <translation>不变：卡上已是此内容</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>data with %1</source>
        <translation>用%1写数据块</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>trailer with %1</source>
        <translation>用%1写尾块</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>nothing to write</source>
        <translation>无需写入</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>write %1</source>
        <translation>写入：%1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>, </source>
        <translation>，</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>; </source>
        <extracomment>Between two notes of a sector in the plan.</extracomment>
        <translation>；</translation>
    </message>
    <message numerus="yes">
        <location line="+14"/>
        <source>%n sector(s) to write</source>
        <translation>
            <numerusform>待写 %n 个扇区</numerusform>
        </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1; %2.</source>
        <translation>%1；%2。</translation>
    </message>
    <message numerus="yes">
        <location line="+0"/>
        <source>%n problem(s): each sector with one is left unwritten</source>
        <translation>
            <numerusform>%n 个问题：有问题的扇区均不写入</numerusform>
        </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1.</source>
        <translation>%1。</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../main.cpp" line="+31"/>
        <source>Whole-card work at the desk: read a MIFARE Classic 1K card whole with key search and key profiles, edit it, open, save and compare card files, and write it back with a plan first; and issue a list of records to the cards presented, journalled card by card.</source>
        <translation>柜台上的整卡操作：借助密码搜索和密码方案完整读取 MIFARE Classic 1K 卡，编辑，打开、保存和比较卡片文件，先看计划再写回卡片；并把记录清单逐张发到放入的卡上，每张卡都记入日志。</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The reader&apos;s serial port, opened at start (for example /dev/ttyUSB0), tcp://HOST:PORT for a reader behind a serial device server in raw TCP mode, or pcsc:NAME for a PC/SC reader.</source>
        <translation>读卡器的串口，启动时打开（例如 /dev/ttyUSB0）；经原始 TCP 模式串口服务器连接的读卡器的 tcp://主机:端口；或 PC/SC 读卡器的 pcsc:名称。</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Open on the issuance page (a desk that issues cards all day).</source>
        <translation>启动时打开发卡页面（整天发卡的柜台）。</translation>
    </message>
</context>
</TS>
