<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Assembler</name>
    <message>
        <source>The line is longer than 255 characters.</source>
        <translation>行が 255 文字を超えています。</translation>
    </message>
    <message>
        <source>A word of the line is longer than 255 bytes.</source>
        <translation>行の中の語が 255 バイトを超えています。</translation>
    </message>
    <message>
        <source>The program has more than 10000 lines.</source>
        <translation>プログラムが 10000 行を超えています。</translation>
    </message>
</context>
<context>
    <name>BridgeChooserDialog</name>
    <message>
        <source>Choose the module</source>
        <translation>モジュールの選択</translation>
    </message>
    <message>
        <source>Several modules are attached. Which one should the program connect to?</source>
        <translation>複数のモジュールが接続されています。どのモジュールに接続しますか?</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>説明</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>シリアル番号</translation>
    </message>
    <message>
        <source>USB port</source>
        <translation>USB ポート</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>接続</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>The module chosen before, %1, is not attached.</source>
        <translation>前回選んだモジュール %1 は接続されていません。</translation>
    </message>
    <message>
        <source>Should the program connect to this module?</source>
        <translation>このモジュールに接続しますか？</translation>
    </message>
</context>
<context>
    <name>ChartExport</name>
    <message>
        <source>Save chart as SVG</source>
        <translation>グラフを SVG で保存</translation>
    </message>
    <message>
        <source>Save chart as PNG</source>
        <translation>グラフを PNG で保存</translation>
    </message>
    <message>
        <source>SVG images (*.svg)</source>
        <translation>SVG 画像 (*.svg)</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG 画像 (*.png)</translation>
    </message>
    <message>
        <source>The chart could not be saved as %1: %2</source>
        <translation>グラフを %1 に保存できませんでした: %2</translation>
    </message>
    <message>
        <source>the chart could not be drawn</source>
        <translation>グラフを描画できませんでした</translation>
    </message>
    <message>
        <source>Save chart as PNG...</source>
        <translation>グラフを PNG で保存...</translation>
    </message>
    <message>
        <source>Save chart as SVG...</source>
        <translation>グラフを SVG で保存...</translation>
    </message>
    <message>
        <source>Copy chart</source>
        <translation>グラフをコピー</translation>
    </message>
</context>
<context>
    <name>CommandWindow</name>
    <message>
        <source>  Command select</source>
        <translation>  コマンド選択</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>CommentBoxDialog</name>
    <message>
        <source>Comment input</source>
        <translation>コメント入力</translation>
    </message>
    <message>
        <source>set</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>DataNumberDialog</name>
    <message>
        <source>  Write data to EEPROM</source>
        <translation>  EEPROM へデータ書き込み</translation>
    </message>
    <message>
        <source>EEPROM DATA Number</source>
        <translation>EEPROM データ番号</translation>
    </message>
    <message>
        <source>up</source>
        <translation>上へ</translation>
    </message>
    <message>
        <source>down</source>
        <translation>下へ</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>書き込み</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>EepromCompare</name>
    <message>
        <source>The module holds this project: its patterns in use and its program are the same.</source>
        <translation>モジュールはこのプロジェクトを保持しています。使用中のパターンとプログラムは同じです。</translation>
    </message>
    <message>
        <source>The module does not hold this project.</source>
        <translation>モジュールはこのプロジェクトを保持していません。</translation>
    </message>
    <message>
        <source>Patterns that differ: %1</source>
        <translation>異なるパターン: %1</translation>
    </message>
    <message>
        <source>The patterns in use are the same.</source>
        <translation>使用中のパターンは同じです。</translation>
    </message>
    <message>
        <source>The program is the same.</source>
        <translation>プログラムは同じです。</translation>
    </message>
    <message>
        <source>The program differs.</source>
        <translation>プログラムが異なります。</translation>
    </message>
    <message>
        <source>The module holds no program.</source>
        <translation>モジュールにプログラムがありません。</translation>
    </message>
</context>
<context>
    <name>EepromTransferUi</name>
    <message>
        <source>Data write file select</source>
        <translation>データ書き込みファイルの選択</translation>
    </message>
    <message>
        <source>Data files(*.EDT, *SDC)|*.edt;*sdc|All files(*.*)|*.*</source>
        <translation>データファイル(*.EDT, *SDC)|*.edt;*sdc|すべてのファイル(*.*)|*.*</translation>
    </message>
    <message>
        <source>Processing was canceled.</source>
        <translation>処理を中止しました。</translation>
    </message>
    <message>
        <source>[%1] Do you overwrite ?</source>
        <translation>[%1] を上書きしますか？</translation>
    </message>
    <message>
        <source>The patterns are written to %1 and the program to %2, so that one file does not replace the other.</source>
        <translation>パターンは %1 に、プログラムは %2 に書き込みます（一方のファイルが他方を上書きしないようにするため）。</translation>
    </message>
    <message>
        <source>Normal end of read data from EEPROM</source>
        <translation>EEPROM からのデータ読み出しが正常に終了しました</translation>
    </message>
    <message>
        <source>Program file select</source>
        <translation>プログラムファイルの選択</translation>
    </message>
    <message>
        <source>Program files(*.SDC)|*.sdc|All files(*.*)|*.*</source>
        <translation>プログラムファイル(*.SDC)|*.sdc|すべてのファイル(*.*)|*.*</translation>
    </message>
    <message>
        <source>Now reading.</source>
        <translation>読み出し中です。</translation>
    </message>
</context>
<context>
    <name>EepromTransfers</name>
    <message>
        <source>The EEPROM could not be read at address %1.</source>
        <translation>EEPROM のアドレス %1 を読み出せませんでした。</translation>
    </message>
    <message>
        <source>Data number 0 is written to EEPROM</source>
        <translation>データ番号 0 を EEPROM に書き込んでいます</translation>
    </message>
    <message>
        <source>Data number %1 is written to EEPROM</source>
        <translation>データ番号 %1 を EEPROM に書き込んでいます</translation>
    </message>
    <message>
        <source>The program image has %1 bytes, more than the %2 bytes of the EEPROM program area. Nothing was written.</source>
        <translation>プログラムイメージは %1 バイトあり、EEPROM のプログラム領域（%2 バイト）を超えています。何も書き込んでいません。</translation>
    </message>
    <message>
        <source>Now reading.</source>
        <translation>読み出し中です。</translation>
    </message>
    <message>
        <source>Processing was aborted. </source>
        <translation>処理を中断しました。</translation>
    </message>
    <message>
        <source>&apos;%1&apos; cannot be opened.</source>
        <translation>「%1」を開けません。</translation>
    </message>
    <message>
        <source>Verify failed: pattern %1 reads back different bytes.</source>
        <translation>ベリファイ失敗: パターン %1 の読み返しが一致しません。</translation>
    </message>
    <message>
        <source>Verify failed: program byte %1 (address %2) reads back different.</source>
        <translation>ベリファイ失敗: プログラムの %1 バイト目（アドレス %2）の読み返しが一致しません。</translation>
    </message>
    <message>
        <source>Verify failed: the end marker at address 0x0900 is not 00.</source>
        <translation>ベリファイ失敗: アドレス 0x0900 の終端マークが 00 ではありません。</translation>
    </message>
</context>
<context>
    <name>FileTypes</name>
    <message>
        <source>KVR48 project</source>
        <translation>KVR48 プロジェクト</translation>
    </message>
    <message>
        <source>EEPROM data file</source>
        <translation>EEPROM データファイル</translation>
    </message>
    <message>
        <source>Program source</source>
        <translation>プログラムソース</translation>
    </message>
    <message>
        <source>Assembled program</source>
        <translation>アセンブル済みプログラム</translation>
    </message>
</context>
<context>
    <name>InchingWindow</name>
    <message>
        <source> Inching operation</source>
        <translation> インチング操作</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>現在位置</translation>
    </message>
    <message>
        <source>Passing speed</source>
        <translation>送り速度</translation>
    </message>
    <message>
        <source>start</source>
        <translation>開始</translation>
    </message>
    <message>
        <source>stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Position clear</source>
        <translation>位置クリア</translation>
    </message>
    <message>
        <source>exit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Excitation
ON</source>
        <translation>励磁
ON</translation>
    </message>
    <message>
        <source>Excitation
OFF</source>
        <translation>励磁
OFF</translation>
    </message>
    <message>
        <source>Current
down ON</source>
        <translation>カレント
ダウン ON</translation>
    </message>
    <message>
        <source>Current
down OFF</source>
        <translation>カレント
ダウン OFF</translation>
    </message>
    <message>
        <source>Passing speed in pps, 1 to 8191</source>
        <translation>送り速度 (pps)、1～8191</translation>
    </message>
    <message>
        <source>Direction of motion: click to change</source>
        <translation>移動方向: クリックで切り替え</translation>
    </message>
    <message>
        <source>Position shown in decimal (dec) or hexadecimal (hex): click to change</source>
        <translation>現在位置の表示を 10 進 (dec) / 16 進 (hex) で切り替え: クリックで切り替え</translation>
    </message>
    <message>
        <source>Please set the value from 1 to 8191.</source>
        <translation>1～8191 の値を設定してください。</translation>
    </message>
    <message>
        <source>Please set the value from 1 to %1.</source>
        <translation>1～%1 の値を設定してください。</translation>
    </message>
    <message>
        <source>pulse</source>
        <translation>パルス</translation>
    </message>
    <message>
        <source>The chip waits for the STA input. To start without STA: stop, switch AI on in the pattern designer or the program window, and start again.</source>
        <translation>チップは STA 入力を待っています。STA なしで起動するには、停止してから、パターンデータの設計画面かプログラムの設計画面で AI をオンにし、もう一度開始してください。</translation>
    </message>
</context>
<context>
    <name>InputBoxDialog</name>
    <message>
        <source> Input data</source>
        <translation> データ入力</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Please set the value from %1 to %2.</source>
        <translation>%1～%2 の値を設定してください。</translation>
    </message>
</context>
<context>
    <name>LinkFailure</name>
    <message>
        <source>no bridge was open</source>
        <translation>ブリッジが開かれていませんでした</translation>
    </message>
    <message>
        <source>the USB bridge was unplugged</source>
        <translation>USB ブリッジが取り外されました</translation>
    </message>
    <message>
        <source>the bridge did not answer</source>
        <translation>ブリッジが応答しませんでした</translation>
    </message>
    <message>
        <source>the bridge&apos;s answer came short</source>
        <translation>ブリッジの応答が途中までしか届きませんでした</translation>
    </message>
    <message>
        <source>the bridge stalled a USB endpoint</source>
        <translation>ブリッジが USB エンドポイントをストールさせました</translation>
    </message>
    <message>
        <source>a USB transfer failed</source>
        <translation>USB 転送に失敗しました</translation>
    </message>
    <message>
        <source>the link failed (fault %1)</source>
        <translation>リンクに失敗しました（障害 %1）</translation>
    </message>
    <message>
        <source>no USB bridge has the serial number or port &quot;%1&quot;</source>
        <translation>シリアル番号またはポートが「%1」の USB ブリッジはありません</translation>
    </message>
    <message>
        <source>no USB bridge channel is described as &quot;%1&quot;</source>
        <translation>説明が「%1」の USB ブリッジのチャネルはありません</translation>
    </message>
    <message>
        <source>no USB bridge is listed</source>
        <translation>USB ブリッジが 1 台も見つかりません</translation>
    </message>
    <message>
        <source>the USB bridges could not be listed</source>
        <translation>USB ブリッジの一覧を取得できません</translation>
    </message>
    <message>
        <source>%1 is in use by another program</source>
        <translation>%1 はほかのプログラムが使用中です</translation>
    </message>
    <message>
        <source>channel %1 could not be opened: %2</source>
        <translation>チャネル %1 を開けません: %2</translation>
    </message>
    <message>
        <source>channel %1 could not be opened</source>
        <translation>チャネル %1 を開けません</translation>
    </message>
    <message>
        <source>%1 could not be opened</source>
        <translation>%1 を開けません</translation>
    </message>
    <message>
        <source>the bridge opened but did not answer its first request</source>
        <translation>ブリッジは開きましたが、最初の要求に応答しません</translation>
    </message>
    <message>
        <source>the bridge refused the latency timer or the MPSSE bit mode</source>
        <translation>ブリッジがレイテンシタイマまたは MPSSE ビットモードの設定を受け付けません</translation>
    </message>
    <message>
        <source>the bridge did not take the pin and clock set-up</source>
        <translation>ブリッジがピンとクロックの設定を受け付けません</translation>
    </message>
    <message>
        <source>the bridge failed while synchronising with its MPSSE engine</source>
        <translation>MPSSE エンジンとの同期中にブリッジでエラーが発生しました</translation>
    </message>
    <message>
        <source>the MPSSE engine did not answer %1</source>
        <translation>MPSSE エンジンから %1 の応答がありません</translation>
    </message>
    <message>
        <source>&quot;%1&quot; %2 on USB port %3</source>
        <translation>USB ポート %3 の「%1」%2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; on USB port %2</source>
        <translation>USB ポート %2 の「%1」</translation>
    </message>
    <message>
        <source>&quot;%1&quot; %2</source>
        <translation>「%1」%2</translation>
    </message>
    <message>
        <source>&quot;%1&quot;</source>
        <translation>「%1」</translation>
    </message>
    <message>
        <source>the module could not be opened (failure %1)</source>
        <translation>モジュールを開けません (失敗コード %1)</translation>
    </message>
</context>
<context>
    <name>LinkService</name>
    <message>
        <source>The module %1 cannot be opened: %2</source>
        <translation>モジュール %1 を開けません: %2</translation>
    </message>
    <message>
        <source>No module was chosen: the program is not connected.
Tool &gt; Search USB target shows the modules again.</source>
        <translation>モジュールが選ばれなかったため、接続していません。
［ツール］→［USB ターゲット検索］でもう一度一覧を表示できます。</translation>
    </message>
</context>
<context>
    <name>LinkStatus</name>
    <message>
        <source>Link lost: %1 (Tool → Search USB target)</source>
        <translation>リンク切断: %1（［ツール］→［USB ターゲット検索］）</translation>
    </message>
    <message>
        <source>No link to the module (Tool → Search USB target)</source>
        <translation>モジュール未接続（［ツール］→［USB ターゲット検索］）</translation>
    </message>
    <message>
        <source>Simulated module</source>
        <translation>シミュレーションのモジュール</translation>
    </message>
    <message>
        <source>USB bridge &quot;%1&quot;</source>
        <translation>USB ブリッジ &quot;%1&quot;</translation>
    </message>
    <message>
        <source> (%1)</source>
        <translation>（%1）</translation>
    </message>
    <message>
        <source>, no HXM5847 found</source>
        <translation>、HXM5847 が見つかりません</translation>
    </message>
    <message>
        <source>, chip at address %1</source>
        <translation>、チップのアドレス %1</translation>
    </message>
</context>
<context>
    <name>MagnificationDialog</name>
    <message>
        <source>Clock</source>
        <translation>クロック</translation>
    </message>
    <message>
        <source>Multiplication</source>
        <translation>逓倍</translation>
    </message>
    <message>
        <source>It is not possible to set this value</source>
        <translation>この値は設定できません</translation>
    </message>
    <message>
        <source>Set is off: this clock and multiplication give an RMG below 1, which is no magnification.</source>
        <translation>設定できません: このクロックと逓倍では RMG が 1 未満になり、倍率になりません。</translation>
    </message>
    <message>
        <source>Set is off: the RMG register would receive 0000, which is no magnification.</source>
        <translation>設定できません: RMG レジスタに 0000 が書き込まれることになり、倍率になりません。</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source> KVR48 program development</source>
        <translation> KVR48 プログラム開発</translation>
    </message>
    <message>
        <source>%1 holds %2 bytes: a decimal value from %3 to %4. This value is not written.</source>
        <translation>%1 は %2 バイトです。10 進で %3 ～ %4 の値を入力してください。この値は書き込みません。</translation>
    </message>
</context>
<context>
    <name>MainWindowUi</name>
    <message>
        <source>Compare with the module (&amp;C)</source>
        <translation>モジュールと比較 (&amp;C)</translation>
    </message>
    <message>
        <source>Choose module...</source>
        <translation>モジュールの選択...</translation>
    </message>
</context>
<context>
    <name>MessageBoxDialog</name>
    <message>
        <source>  Message</source>
        <translation>  メッセージ</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>YES</source>
        <translation>はい</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>いいえ</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>commands\VAZ_COM.kvr file is not found.</source>
        <translation>commands\VAZ_COM.kvr ファイルが見つかりません。</translation>
    </message>
    <message>
        <source>Assembly buffer is over flow.</source>
        <translation>アセンブル用バッファがあふれました。</translation>
    </message>
    <message>
        <source>Not open file</source>
        <translation>ファイルを開けません</translation>
    </message>
    <message>
        <source>It is not possible to write in &apos;HXM5847.ini&apos;.</source>
        <translation>HXM5847.ini に書き込めません。</translation>
    </message>
</context>
<context>
    <name>ModeDialog</name>
    <message>
        <source>The grey lists and boxes are fixed by the wiring of the KVR48 module: they change only in adjustment mode (pattern designer: Setting &gt; Adjustment mode).</source>
        <translation>グレーのリストとチェックボックスは KVR48 モジュールの配線で決まる設定です。調整モードでのみ変更できます（パターン設計ウィンドウの［設定］→［調整モード］）。</translation>
    </message>
</context>
<context>
    <name>MonitorWindow</name>
    <message>
        <source>%1 (%2 bit %3): %4
Lit while the bit is 1.</source>
        <translation>%1（%2 ビット %3）: %4
ビットが 1 の間点灯します。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>MotionTimeline</name>
    <message>
        <source>WAIT</source>
        <translation>WAIT</translation>
    </message>
    <message>
        <source>line %1</source>
        <translation>%1 行目</translation>
    </message>
    <message>
        <source>Planned (each pattern&apos;s computed profile, each WAIT&apos;s time)</source>
        <translation>計画（各パターンの計算上の速度プロファイル、各 WAIT の時間）</translation>
    </message>
    <message>
        <source>measured speed</source>
        <translation>実測速度</translation>
    </message>
    <message>
        <source>position (right axis)</source>
        <translation>位置（右軸）</translation>
    </message>
    <message>
        <source>planned speed</source>
        <translation>計画速度</translation>
    </message>
    <message>
        <source>pattern</source>
        <translation>パターン</translation>
    </message>
</context>
<context>
    <name>MotionTimelineWindow</name>
    <message>
        <source>No run recorded yet: choose Real simulation, then Execution.</source>
        <translation>実行の記録はまだありません: 実機シミュレーションを選んで実行してください。</translation>
    </message>
    <message numerus="yes">
        <source>Running: %1 s, %n pattern start(s)</source>
        <translation>
            <numerusform>実行中: %1 秒、パターン起動 %n 回</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Last run: %1 s, %n pattern start(s)</source>
        <translation>
            <numerusform>前回の実行: %1 秒、パターン起動 %n 回</numerusform>
        </translation>
    </message>
    <message>
        <source>Save the motion trace</source>
        <translation>モーション記録の保存</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV ファイル (*.csv)</translation>
    </message>
    <message>
        <source>Cannot save %1: %2</source>
        <translation>%1 を保存できません: %2</translation>
    </message>
    <message>
        <source>Motion timeline</source>
        <translation>モーションタイムライン</translation>
    </message>
    <message>
        <source>Save as CSV</source>
        <translation>CSV で保存</translation>
    </message>
    <message>
        <source>File (&amp;F)</source>
        <translation>ファイル (&amp;F)</translation>
    </message>
    <message>
        <source>Save as CSV...</source>
        <translation>CSV で保存...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message numerus="yes">
        <source>Last run: %1 s, %n pattern start(s); it ended there: the link to the module was lost.</source>
        <translation>
            <numerusform>前回の実行: %1 秒、パターン起動 %n 回。モジュールとの接続が切れたため、ここで終了しました。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>NewProjectDialog</name>
    <message>
        <source> New project making</source>
        <translation> 新規プロジェクト作成</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>参照</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Select a folder</source>
        <translation>フォルダの選択</translation>
    </message>
    <message>
        <source>A project name cannot contain &quot;/&quot; or &quot;\&quot; and cannot be &quot;.&quot; or &quot;..&quot;.</source>
        <translation>プロジェクト名には &quot;/&quot; と &quot;\&quot; を使えません。また &quot;.&quot; や &quot;..&quot; にはできません。</translation>
    </message>
</context>
<context>
    <name>PatternDataFile</name>
    <message>
        <source>Not open file</source>
        <translation>ファイルを開けません</translation>
    </message>
    <message>
        <source>Register set file select</source>
        <translation>レジスタ設定ファイルの選択</translation>
    </message>
    <message>
        <source>Register set files(*.EDT) (*.edt);;All files(*.*) (*)</source>
        <translation>レジスタ設定ファイル(*.EDT) (*.edt);;すべてのファイル(*.*) (*)</translation>
    </message>
    <message>
        <source>EEPROM set file select</source>
        <translation>EEPROM 設定ファイルの選択</translation>
    </message>
    <message>
        <source>EEPROM set files(*.EDT) (*.edt);;All files(*.*) (*)</source>
        <translation>EEPROM 設定ファイル(*.EDT) (*.edt);;すべてのファイル(*.*) (*)</translation>
    </message>
    <message>
        <source>Do you overwrite ?</source>
        <translation>上書きしますか？</translation>
    </message>
    <message>
        <source>%1 is not an EEPROM data file: it has no &quot;KVR48 EEPROM set data file&quot; header. Nothing was read.</source>
        <translation>%1 は EEPROM データファイルではありません（「KVR48 EEPROM set data file」のヘッダーがありません）。何も読み込みませんでした。</translation>
    </message>
</context>
<context>
    <name>PatternDesignerWindow</name>
    <message>
        <source>Excitation
ON</source>
        <translation>励磁
ON</translation>
    </message>
    <message>
        <source>Excitation
OFF</source>
        <translation>励磁
OFF</translation>
    </message>
    <message>
        <source>Current
down ON</source>
        <translation>カレント
ダウン ON</translation>
    </message>
    <message>
        <source>Current
down OFF</source>
        <translation>カレント
ダウン OFF</translation>
    </message>
    <message>
        <source>FH</source>
        <translation>FH</translation>
    </message>
    <message>
        <source>FL</source>
        <translation>FL</translation>
    </message>
    <message>
        <source>Accel.</source>
        <translation>加速時間</translation>
    </message>
    <message>
        <source>Decel.</source>
        <translation>減速時間</translation>
    </message>
    <message>
        <source>Pulses</source>
        <translation>パルス数</translation>
    </message>
    <message>
        <source>Clock</source>
        <translation>クロック</translation>
    </message>
    <message>
        <source>Save measured samples</source>
        <translation>測定サンプルの保存</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV ファイル (*.csv);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Not open file</source>
        <translation>ファイルを開けません</translation>
    </message>
    <message>
        <source> Select the save number of EEPROM  ( %1 )</source>
        <translation> EEPROM の保存番号を選択  ( %1 )</translation>
    </message>
    <message>
        <source> Save data to file  ( %1 )</source>
        <translation> データをファイルに保存  ( %1 )</translation>
    </message>
    <message>
        <source>  Design the data of pattern</source>
        <translation>  パターンデータの設計</translation>
    </message>
    <message>
        <source>Pattern Number</source>
        <translation>パターン番号</translation>
    </message>
    <message>
        <source>MODE</source>
        <translation>動作モード</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>方向</translation>
    </message>
    <message>
        <source>COMMAND</source>
        <translation>コマンド</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>コメント</translation>
    </message>
    <message>
        <source>x 0.5: FH 4095 pps</source>
        <translation>×0.5: FH 4095 pps</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>総移動量</translation>
    </message>
    <message>
        <source>up</source>
        <translation>上へ</translation>
    </message>
    <message>
        <source>down</source>
        <translation>下へ</translation>
    </message>
    <message>
        <source>select</source>
        <translation>選択</translation>
    </message>
    <message>
        <source>execute</source>
        <translation>実行</translation>
    </message>
    <message>
        <source>save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Stops the motion at once (STOP command)</source>
        <translation>動作を直ちに停止します（STOP コマンド）</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>demo</source>
        <translation>デモ</translation>
    </message>
    <message>
        <source>Save measured samples (CSV)...</source>
        <translation>測定サンプルを保存 (CSV)...</translation>
    </message>
    <message>
        <source>FH: the top speed in pps (pulses per second).
The chip runs it in steps of the magnification (1 to 8191 steps, RFH1).</source>
        <translation>FH: 最高速度 (pps、1 秒あたりのパルス数)。
チップは倍率の刻みで出力します（1～8191 ステップ、RFH1）。</translation>
    </message>
    <message>
        <source>FL: the start and stop speed in pps (pulses per second), below FH.
The chip runs it in steps of the magnification (1 to 8191 steps, RFL).</source>
        <translation>FL: 起動・停止速度 (pps)、FH より低い値。
チップは倍率の刻みで出力します（1～8191 ステップ、RFL）。</translation>
    </message>
    <message>
        <source>Acceleration time from FL to FH in ms (RUR, up to 65535).</source>
        <translation>FL から FH までの加速時間 (ms)（RUR、最大 65535）。</translation>
    </message>
    <message>
        <source>Deceleration time from FH to FL in ms (RDR, up to 65535).</source>
        <translation>FH から FL までの減速時間 (ms)（RDR、最大 65535）。</translation>
    </message>
    <message>
        <source>Number of pulses to output (RMV, 1 to 268435455).</source>
        <translation>出力するパルス数（RMV、1～268435455）。</translation>
    </message>
    <message>
        <source>Clock of the HXM5847 in MHz (above 0, at most 20; the KVR48 runs at 9.8304).</source>
        <translation>HXM5847 の基準クロック (MHz)（0 より大きく 20 以下。KVR48 は 9.8304）。</translation>
    </message>
    <message>
        <source>Accelerate and decelerate along an S-curve instead of a straight ramp.</source>
        <translation>直線加減速の代わりに S 字加減速を行います。</translation>
    </message>
    <message>
        <source>Allow the half magnification (x 0.5) for top speeds of 4095 pps or less.</source>
        <translation>FH が 4095 pps 以下のとき倍率 ×0.5 を使えるようにします。</translation>
    </message>
    <message>
        <source>Run at the start speed FL only, without acceleration or deceleration.</source>
        <translation>加減速なしで FL の速度のみで動作します（定速）。</translation>
    </message>
    <message>
        <source>Pattern number 0 to 31 in the pattern table.</source>
        <translation>パターンテーブルのパターン番号（0～31）。</translation>
    </message>
    <message>
        <source>Operation the pattern runs (RMD operation mode).</source>
        <translation>パターンが行う動作（RMD の動作モード）。</translation>
    </message>
    <message>
        <source>Direction of motion: click to change between + and −.</source>
        <translation>移動方向: クリックで + と − を切り替えます。</translation>
    </message>
    <message>
        <source>Start command the pattern uses.</source>
        <translation>パターンが使う起動コマンド。</translation>
    </message>
    <message>
        <source>Comment stored with the pattern.</source>
        <translation>パターンと一緒に保存するコメント。</translation>
    </message>
    <message>
        <source>AI: clears MSY in RMD when a pattern starts, so the pattern starts at once without waiting for the STA input (the synchronous start signal)</source>
        <translation>AI: パターン起動時に RMD の MSY をクリアし、STA 入力 (同期スタート信号) を待たずに直ちに起動します</translation>
    </message>
    <message>
        <source>The pattern designer was closed while the chip is still running the pattern; open it again to follow the run or to stop it.</source>
        <translation>パターンデータの設計画面を閉じましたが、チップはまだパターンを実行中です。経過の確認や停止は、設計画面を開き直して行ってください。</translation>
    </message>
    <message>
        <source>To start without STA: STOP, switch AI on, execute again</source>
        <translation>STA なしで起動するには: 停止、AI をオン、もう一度実行</translation>
    </message>
</context>
<context>
    <name>PatternEnvironmentDialog</name>
    <message>
        <source> Output pulse details </source>
        <translation> 出力パルス仕様 </translation>
    </message>
    <message>
        <source> Slow down signal </source>
        <translation> 減速信号 </translation>
    </message>
    <message>
        <source> END limit signals </source>
        <translation> エンドリミット信号 </translation>
    </message>
    <message>
        <source> Origin signal </source>
        <translation> 原点信号 </translation>
    </message>
    <message>
        <source>   Setting 1   </source>
        <translation>   設定 1   </translation>
    </message>
    <message>
        <source>   Setting 2   </source>
        <translation>   設定 2   </translation>
    </message>
</context>
<context>
    <name>PatternGridDialog</name>
    <message>
        <source>Mode</source>
        <translation>モード</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>方向</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>コメント</translation>
    </message>
    <message>
        <source>Pattern data</source>
        <translation>パターンデータ</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Load data from file</source>
        <translation>ファイルからデータ読み込み</translation>
    </message>
    <message>
        <source> Save data to file</source>
        <translation> ファイルにデータ保存</translation>
    </message>
    <message>
        <source> Select the pattern number  ( %1 )</source>
        <translation> パターン番号の選択  ( %1 )</translation>
    </message>
</context>
<context>
    <name>PatternPickDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source> Select the pattern number  ( %1 )</source>
        <translation> パターン番号の選択  ( %1 )</translation>
    </message>
</context>
<context>
    <name>PortDialog</name>
    <message>
        <source>Output value</source>
        <translation>出力値</translation>
    </message>
</context>
<context>
    <name>PortMonitorWindow</name>
    <message>
        <source>PORT%1 (RIOP bit %1): the level of general-purpose port %1.
Blue: the port is an input; yellow: an output. Lit while the level is 1.</source>
        <translation>PORT%1（RIOP ビット %1）: 汎用ポート %1 のレベル。
青: 入力、黄: 出力。レベルが 1 の間点灯します。</translation>
    </message>
</context>
<context>
    <name>ProfileChart</name>
    <message>
        <source>magnification</source>
        <translation>倍率</translation>
    </message>
    <message>
        <source>FL</source>
        <translation>FL</translation>
    </message>
    <message>
        <source>FH</source>
        <translation>FH</translation>
    </message>
    <message>
        <source>pulses</source>
        <translation>パルス数</translation>
    </message>
    <message>
        <source>acceleration time</source>
        <translation>加速時間</translation>
    </message>
    <message>
        <source>deceleration time</source>
        <translation>減速時間</translation>
    </message>
    <message>
        <source>constant-speed section</source>
        <translation>定速区間</translation>
    </message>
    <message>
        <source>out of range: %1</source>
        <translation>範囲外: %1</translation>
    </message>
</context>
<context>
    <name>ProfileChartWidget</name>
    <message>
        <source>X  too few pulses for the ramps: no constant section</source>
        <translation>X  加減速に対してパルス数が不足: 定速区間がありません</translation>
    </message>
    <message>
        <source>planned</source>
        <translation>計画値</translation>
    </message>
    <message>
        <source>measured speed</source>
        <translation>実測速度</translation>
    </message>
    <message>
        <source>pulses moved (right)</source>
        <translation>移動パルス数 (右軸)</translation>
    </message>
</context>
<context>
    <name>ProgramWindow</name>
    <message>
        <source>Program set files(*.vaz *.VAZ);;All files(*)</source>
        <translation>プログラムファイル(*.vaz *.VAZ);;すべてのファイル(*)</translation>
    </message>
    <message>
        <source>Program files(*.vaz *.VAZ);;All files(*)</source>
        <translation>プログラムファイル(*.vaz *.VAZ);;すべてのファイル(*)</translation>
    </message>
    <message>
        <source>Program file select</source>
        <translation>プログラムファイルの選択</translation>
    </message>
    <message>
        <source>  Program</source>
        <translation>  プログラム</translation>
    </message>
    <message>
        <source>Load program</source>
        <translation>プログラム読み込み</translation>
    </message>
    <message>
        <source>Save program</source>
        <translation>プログラム保存</translation>
    </message>
    <message>
        <source>Select program pattern numbers</source>
        <translation>プログラムに入れるパターン番号の選択</translation>
    </message>
    <message>
        <source>Select command</source>
        <translation>コマンド選択</translation>
    </message>
    <message>
        <source>Assemble</source>
        <translation>アセンブル</translation>
    </message>
    <message>
        <source>Step execution</source>
        <translation>ステップ実行</translation>
    </message>
    <message>
        <source>Execution</source>
        <translation>実行</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>中断</translation>
    </message>
    <message>
        <source>View register</source>
        <translation>レジスタ表示</translation>
    </message>
    <message>
        <source>AI: clears MSY in RMD when a pattern starts, so the pattern starts at once without waiting for the STA input (the synchronous start signal)</source>
        <translation>AI: パターン起動時に RMD の MSY をクリアし、STA 入力 (同期スタート信号) を待たずに直ちに起動します</translation>
    </message>
    <message>
        <source>Real simulation: run the program on the module</source>
        <translation>実機シミュレーション: モジュール上でプログラムを実行します</translation>
    </message>
    <message>
        <source>Excitation of the motor (on/off)</source>
        <translation>モータの励磁 (ON/OFF)</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>上へ</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>下へ</translation>
    </message>
    <message>
        <source>Match case</source>
        <translation>大文字と小文字を区別</translation>
    </message>
    <message>
        <source>Whole word</source>
        <translation>単語単位</translation>
    </message>
    <message>
        <source>Find Next</source>
        <translation>次を検索</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Find what:</source>
        <translation>検索する文字列:</translation>
    </message>
    <message>
        <source>WAIT tiem = %1msec</source>
        <translation>WAIT の経過時間: %1 ミリ秒</translation>
    </message>
    <message>
        <source>Line = [%1]</source>
        <translation>行 = [%1]</translation>
    </message>
    <message>
        <source>Jump Label input</source>
        <translation>ジャンプラベルの入力</translation>
    </message>
    <message>
        <source>This line is not command.</source>
        <translation>この行はコマンドではありません。</translation>
    </message>
    <message>
        <source>Cannot read [%1] : %2</source>
        <translation>[%1] を読めません : %2</translation>
    </message>
    <message>
        <source>Not Make [%1.vaz] file !!</source>
        <translation>[%1.vaz] ファイルを作成できません！！</translation>
    </message>
    <message>
        <source>Do you overwrite ?</source>
        <translation>上書きしますか？</translation>
    </message>
    <message>
        <source>Not Make [%1] file !!</source>
        <translation>[%1] ファイルを作成できません！！</translation>
    </message>
    <message>
        <source>Motion timeline (&amp;M)</source>
        <translation>モーションタイムライン (&amp;M)</translation>
    </message>
    <message>
        <source>Stopped at breakpoint, line %1</source>
        <translation>ブレークポイントで停止しました (%1 行)</translation>
    </message>
    <message>
        <source>Cmd</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>REAL</source>
        <translation>実機</translation>
    </message>
    <message>
        <source>EX</source>
        <translation>励磁</translation>
    </message>
    <message>
        <source>A pattern is defined when the pattern designer saves it (Save) or a data file is loaded.</source>
        <translation>パターンは、パターンデータの設計で［保存］するか、データファイルを読み込むと定義されます。</translation>
    </message>
    <message>
        <source>Line %1 waits for the STA input - to start without STA: Abort, switch AI on, ASM, Execution</source>
        <translation>%1 行目は STA 入力待ち - STA なしで起動するには: 中断、AI をオン、ASM、実行</translation>
    </message>
    <message>
        <source>The caret&apos;s line, counted from 0 as the numbers in the margin are</source>
        <translation>カーソルのある行です。余白の行番号と同じく 0 から数えます</translation>
    </message>
    <message>
        <source>The program rests on its HALT at line %1; Stop ends the run.</source>
        <translation>プログラムは %1 行目の HALT で止まっています。停止で実行を終えます。</translation>
    </message>
    <message>
        <source>The program still runs; reopen its window to stop it.</source>
        <translation>プログラムは実行中です。画面を開き直すと停止できます。</translation>
    </message>
    <message>
        <source>The run ended at %1 s: the link to the module was lost.</source>
        <translation>モジュールとの接続が切れたため、実行は %1 秒で終了しました。</translation>
    </message>
</context>
<context>
    <name>ProjectController</name>
    <message>
        <source>Register set files(*.VXJ)|*.vxj|All files(*.*)|*.*</source>
        <translation>プロジェクトファイル(*.VXJ)|*.vxj|すべてのファイル(*.*)|*.*</translation>
    </message>
    <message>
        <source>Register set files(*.DAT)|*.dat|All files(*.*)|*.*</source>
        <translation>レジスタ設定ファイル(*.DAT)|*.dat|すべてのファイル(*.*)|*.*</translation>
    </message>
    <message>
        <source>Register set files(*.EDT)|*.edt|All files(*.*)|*.*</source>
        <translation>レジスタ設定ファイル(*.EDT)|*.edt|すべてのファイル(*.*)|*.*</translation>
    </message>
    <message>
        <source>Register set file select</source>
        <translation>レジスタ設定ファイルの選択</translation>
    </message>
    <message>
        <source>Demo</source>
        <translation>デモ</translation>
    </message>
    <message>
        <source>Do you overwrite ?</source>
        <translation>上書きしますか？</translation>
    </message>
    <message>
        <source>Project %1 saved</source>
        <translation>プロジェクト「%1」を保存しました</translation>
    </message>
    <message>
        <source>Demo %1 loaded: press ASM to assemble the program, then Execution to run it on the module.</source>
        <translation>デモ %1 を開きました。まず［ASM］でプログラムをアセンブルし、［実行］でモジュール上で実行してください。</translation>
    </message>
</context>
<context>
    <name>PulseModePicker</name>
    <message>
        <source>Positive direction</source>
        <translation>正方向</translation>
    </message>
    <message>
        <source>Negative direction</source>
        <translation>負方向</translation>
    </message>
    <message>
        <source>OUT output</source>
        <translation>OUT 出力</translation>
    </message>
    <message>
        <source>DIR output</source>
        <translation>DIR 出力</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>フォルダ</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>ドライブ</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>不明</translation>
    </message>
</context>
<context>
    <name>RegisterDialog</name>
    <message>
        <source>  Set  RENV1</source>
        <translation>  RENV1 の設定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>  Set  RENV2</source>
        <translation>  RENV2 の設定</translation>
    </message>
    <message>
        <source>  Set RMD</source>
        <translation>  RMD の設定</translation>
    </message>
    <message>
        <source>  Set RMG</source>
        <translation>  RMG の設定</translation>
    </message>
    <message>
        <source>  Set RIOP</source>
        <translation>  RIOP の設定</translation>
    </message>
    <message>
        <source> Environmental setting</source>
        <translation> 環境設定</translation>
    </message>
    <message>
        <source>Fixed by the wiring of the KVR48 module: changeable only in adjustment mode
(pattern designer: Setting &gt; Adjustment mode).</source>
        <translation>KVR48 モジュールの配線で決まる設定です。調整モードでのみ変更できます
（パターン設計ウィンドウの［設定］→［調整モード］）。</translation>
    </message>
</context>
<context>
    <name>RegisterPanel</name>
    <message>
        <source>Double click: select; right click: hexadecimal / decimal</source>
        <translation>ダブルクリック: 選択、右クリック: 16 進 / 10 進の切り替え</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>書き込み</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>詳細</translation>
    </message>
    <message>
        <source>%1: up to %2 hexadecimal digits</source>
        <translation>%1：16 進で %2 桁まで</translation>
    </message>
    <message>
        <source>Writes %1 to the chip (Enter in the input does the same)</source>
        <translation>%1 をチップに書き込みます（入力欄で Enter を押しても同じです）</translation>
    </message>
    <message>
        <source>Written. Double-click %1 to write it again.</source>
        <translation>書き込みました。もう一度書き込むには %1 をダブルクリックしてください。</translation>
    </message>
    <message>
        <source>%1: a decimal number from %2 to %3 (%4 bytes)</source>
        <translation>%1：10 進で %2 ～ %3（%4 バイト）</translation>
    </message>
    <message>
        <source>%1 holds %2 bytes: a decimal value from %3 to %4. This value is not written.</source>
        <translation>%1 は %2 バイトです。10 進で %3 ～ %4 の値を入力してください。この値は書き込みません。</translation>
    </message>
</context>
<context>
    <name>RegisterViewerWindow</name>
    <message>
        <source>Value of register</source>
        <translation>レジスタの値</translation>
    </message>
    <message>
        <source>INT on</source>
        <translation>INT オン</translation>
    </message>
    <message>
        <source>Escape</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>RistMonitorWindow</name>
    <message>
        <source>Clear RIST</source>
        <translation>RIST クリア</translation>
    </message>
</context>
<context>
    <name>RstsMonitorWindow</name>
    <message>
        <source>Phase excitation monitor</source>
        <translation>励磁相モニタ</translation>
    </message>
    <message>
        <source>PH%1 (RSTS bit %2): excitation phase output %1 of the motor driver
Lit while the bit is 1.</source>
        <translation>PH%1（RSTS ビット %2）: モータドライバの励磁相出力 %1
ビットが 1 の間点灯します。</translation>
    </message>
    <message>
        <source>Direction change timer is working</source>
        <translation>方向切り替えタイマ動作中</translation>
    </message>
</context>
<context>
    <name>SpeedProfile</name>
    <message>
        <source>FL must be below FH</source>
        <translation>FL は FH より小さくしてください</translation>
    </message>
</context>
<context>
    <name>VersionDialog</name>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>KVR48 by HXM5847</source>
        <translation>HXM5847 搭載 KVR48</translation>
    </message>
</context>
</TS>
