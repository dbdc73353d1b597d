<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>JobCheck</name>
    <message numerus="yes">
        <location filename="../job_check.cpp" line="+42"/>
        <source>The list %1 has %n problem(s); nothing is written until every row can be issued.</source>
        <translation>
            <numerusform>The list %1 has %n problem; nothing is written until every row can be issued.</numerusform>
            <numerusform>The list %1 has %n problems; nothing is written until every row can be issued.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+7"/>
        <source>The list holds %n record(s), every one can be issued.</source>
        <translation>
            <numerusform>The list holds %n record, every one can be issued.</numerusform>
            <numerusform>The list holds %n records, every one can be issued.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>cardrw::station::CompareDialog</name>
    <message numerus="yes">
        <location filename="../compare_dialog.cpp" line="+54"/>
        <source>%n byte(s) differ</source>
        <translation>
            <numerusform>%n byte differs</numerusform>
            <numerusform>%n bytes differ</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>%n byte(s) known on one side only</source>
        <translation>
            <numerusform>%n byte known on one side only</numerusform>
            <numerusform>%n bytes known on one side only</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+6"/>
        <source>%n sector(s) unknown on both sides, not compared.</source>
        <translation>
            <numerusform>%n sector unknown on both sides, not compared.</numerusform>
            <numerusform>%n sectors unknown on both sides, not compared.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>cardrw::station::IssuanceView</name>
    <message numerus="yes">
        <location filename="../issuance_view.cpp" line="+397"/>
        <source>Records that wait for the cards that may hold them, or for a release: %n.</source>
        <translation>
            <numerusform>Records that wait for the cards that may hold them, or for a release: %n.</numerusform>
            <numerusform>Records that wait for the cards that may hold them, or for a release: %n.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+17"/>
        <source>%1 written and verified; %n card(s) presented since Start; %2</source>
        <translation>
            <numerusform>%1 written and verified; %n card presented since Start; %2</numerusform>
            <numerusform>%1 written and verified; %n cards presented since Start; %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+6"/>
        <source>%1 of %2 issued, %3 left; %n card(s) presented since Start; %4</source>
        <translation>
            <numerusform>%1 of %2 issued, %3 left; %n card presented since Start; %4</numerusform>
            <numerusform>%1 of %2 issued, %3 left; %n cards presented since Start; %4</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>cardrw::station::JobForm</name>
    <message numerus="yes">
        <location filename="../job_form.cpp" line="+177"/>
        <source>the layout writes sector(s) %1</source>
        <translation>
            <numerusform>the layout writes sector %1</numerusform>
            <numerusform>the layout writes sectors %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>cardrw::station::OutcomePanel</name>
    <message numerus="yes">
        <location filename="../outcome_panel.cpp" line="+120"/>
        <source>Problems in the list: %n (nothing is written until there are none)</source>
        <translation>
            <numerusform>Problems in the list: %n (nothing is written until there are none)</numerusform>
            <numerusform>Problems in the list: %n (nothing is written until there are none)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Problems in the layout %1: %n</source>
        <translation>
            <numerusform>Problems in the layout %1: %n</numerusform>
            <numerusform>Problems in the layout %1: %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>cardrw::station::StationWindow</name>
    <message numerus="yes">
        <location filename="../station_window.cpp" line="+349"/>
        <source>%n block(s) of the card map changed since it was read or opened. Discard the changes?</source>
        <translation>
            <numerusform>%n block of the card map changed since it was read or opened. Discard the changes?</numerusform>
            <numerusform>%n blocks of the card map changed since it was read or opened. Discard the changes?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../station_window_card_work.cpp" line="+90"/>
        <source>Card %1: %2 of 16 sectors read, %n request(s).</source>
        <translation>
            <numerusform>Card %1: %2 of 16 sectors read, %n request.</numerusform>
            <numerusform>Card %1: %2 of 16 sectors read, %n requests.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../station_window_files.cpp" line="+94"/>
        <source>%1: %n key(s), tried after the profiles and the default keys.</source>
        <translation>
            <numerusform>%1: %n key, tried after the profiles and the default keys.</numerusform>
            <numerusform>%1: %n keys, tried after the profiles and the default keys.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../station_window_card_work.cpp" line="+104"/>
        <source>Write %n sector(s) to card %1 now?</source>
        <translation>
            <numerusform>Write %n sector to card %1 now?</numerusform>
            <numerusform>Write %n sectors to card %1 now?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+44"/>
        <source>Written and verified: sector(s) %1.</source>
        <translation>
            <numerusform>Written and verified: sector %1.</numerusform>
            <numerusform>Written and verified: sectors %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Unchanged: sector(s) %1.</source>
        <translation>
            <numerusform>Unchanged: sector %1.</numerusform>
            <numerusform>Unchanged: sectors %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Skipped for problems, as chosen: sector(s) %1.</source>
        <translation>
            <numerusform>Skipped for problems, as chosen: sector %1.</numerusform>
            <numerusform>Skipped for problems, as chosen: sectors %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Failed: sector(s) %1.</source>
        <translation>
            <numerusform>Failed: sector %1.</numerusform>
            <numerusform>Failed: sectors %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Written, not verified: sector(s) %1.</source>
        <translation>
            <numerusform>Written, not verified: sector %1.</numerusform>
            <numerusform>Written, not verified: sectors %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Possibly written (the card or the line went during the write): sector(s) %1.</source>
        <translation>
            <numerusform>Possibly written (the card or the line went during the write): sector %1.</numerusform>
            <numerusform>Possibly written (the card or the line went during the write): sectors %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>Not reached: sector(s) %1.</source>
        <translation>
            <numerusform>Not reached: sector %1.</numerusform>
            <numerusform>Not reached: sectors %1.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>cardrw::station::WritePlanDialog</name>
    <message numerus="yes">
        <location filename="../write_plan_dialog.cpp" line="+96"/>
        <source>%n sector(s) to write</source>
        <translation>
            <numerusform>%n sector to write</numerusform>
            <numerusform>%n sectors to write</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n problem(s): each sector with one is left unwritten</source>
        <translation>
            <numerusform>%n problem: the sector with it is left unwritten</numerusform>
            <numerusform>%n problems: each sector with one is left unwritten</numerusform>
        </translation>
    </message>
</context>
</TS>
