<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Your passwords, kept encrypted.</source>
        <translation>Ihre Passwörter, verschlüsselt aufbewahrt.</translation>
    </message>
    <message>
        <source>%1 Version %2</source>
        <translation>%1 Version %2</translation>
    </message>
    <message>
        <source>Quillmarte is free software: you can redistribute it and/or modify it under the terms of the GNU General Public License as published by the Free Software Foundation, either version 3 of the License, or (at your option) any later version. It comes with ABSOLUTELY NO WARRANTY.</source>
        <translation>Quillmarte ist freie Software: Sie können es unter den Bedingungen der GNU General Public License, wie von der Free Software Foundation veröffentlicht, weitergeben und/oder ändern, entweder gemäß Version 3 der Lizenz oder (nach Ihrer Wahl) jeder späteren Version. Es wird OHNE JEDE GEWÄHRLEISTUNG bereitgestellt.</translation>
    </message>
    <message>
        <source>GNU General Public License, version 3</source>
        <translation>GNU General Public License, Version 3</translation>
    </message>
    <message>
        <source>Third-party software</source>
        <translation>Software Dritter</translation>
    </message>
    <message>
        <source>Passphrases are made of words from the EFF long word list, by the Electronic Frontier Foundation, under the Creative Commons Attribution 3.0 United States licence (CC BY 3.0 US), as the diceware package ships it.</source>
        <translation>Passphrasen werden aus Wörtern der langen EFF-Wortliste der Electronic Frontier Foundation gebildet, unter der Lizenz Creative Commons Namensnennung 3.0 Vereinigte Staaten (CC BY 3.0 US), wie das Paket diceware sie mitliefert.</translation>
    </message>
</context>
<context>
    <name>AddNewEntry</name>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Edit Entry</source>
        <translation>Eintrag bearbeiten</translation>
    </message>
    <message>
        <source>Add New Entry</source>
        <translation>Neuen Eintrag hinzufügen</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Field %1</source>
        <translation>Feld %1</translation>
    </message>
    <message>
        <source>Add Attachment</source>
        <translation>Anhang hinzufügen</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; cannot be read: %2</source>
        <translation>Die Datei „%1“ kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Save Attachment As</source>
        <translation>Anhang speichern unter</translation>
    </message>
    <message>
        <source>The attachment could not be saved to &quot;%1&quot;: %2</source>
        <translation>Der Anhang konnte nicht unter „%1“ gespeichert werden: %2</translation>
    </message>
    <message>
        <source>There is no folder that only you can reach.</source>
        <translation>Es gibt keinen Ordner, den nur Sie erreichen können.</translation>
    </message>
    <message>
        <source>The attachment &quot;%1&quot; could not be opened: %2</source>
        <translation>Der Anhang „%1“ konnte nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>No program opened the attachment &quot;%1&quot;.</source>
        <translation>Kein Programm hat den Anhang „%1“ geöffnet.</translation>
    </message>
    <message>
        <source>Time unknown</source>
        <translation>Zeit unbekannt</translation>
    </message>
    <message>
        <source>%1 – %2</source>
        <translation>%1 – %2</translation>
    </message>
    <message>
        <source>Earlier Version of %1</source>
        <translation>Frühere Version von %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>AddNewEntryClass</name>
    <message>
        <source>Add New Entry</source>
        <translation>Neuen Eintrag hinzufügen</translation>
    </message>
    <message>
        <source>Title: </source>
        <translation>Titel: </translation>
    </message>
    <message>
        <source>Type title</source>
        <translation>Titel eingeben</translation>
    </message>
    <message>
        <source>Username: </source>
        <translation>Benutzername: </translation>
    </message>
    <message>
        <source>Type username</source>
        <translation>Benutzernamen eingeben</translation>
    </message>
    <message>
        <source>Password: </source>
        <translation>Passwort: </translation>
    </message>
    <message>
        <source>Type password</source>
        <translation>Passwort eingeben</translation>
    </message>
    <message>
        <source>Show Password</source>
        <translation>Passwort anzeigen</translation>
    </message>
    <message>
        <source>Generate secure password</source>
        <translation>Sicheres Passwort erzeugen</translation>
    </message>
    <message>
        <source>Generate Password</source>
        <translation>Passwort erzeugen</translation>
    </message>
    <message>
        <source>Choose how passwords are generated</source>
        <translation>Festlegen, wie Passwörter erzeugt werden</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>Optionen...</translation>
    </message>
    <message>
        <source>URL:</source>
        <translation>URL:</translation>
    </message>
    <message>
        <source>Type URL</source>
        <translation>URL eingeben</translation>
    </message>
    <message>
        <source>Notes: </source>
        <translation>Notizen: </translation>
    </message>
    <message>
        <source>One-time code:</source>
        <translation>Einmalcode:</translation>
    </message>
    <message>
        <source>Paste otpauth:// URI or secret</source>
        <translation>otpauth://-URI oder Geheimnis einfügen</translation>
    </message>
    <message>
        <source>Show the one-time code as a QR code for a phone</source>
        <translation>Den Einmalcode als QR-Code für ein Telefon anzeigen</translation>
    </message>
    <message>
        <source>Show QR code</source>
        <translation>QR-Code anzeigen</translation>
    </message>
    <message>
        <source>Pinned:</source>
        <translation>Angeheftet:</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Aktivieren</translation>
    </message>
    <message>
        <source>Password options</source>
        <translation>Passwortoptionen</translation>
    </message>
    <message>
        <source>The one-time code of this moment</source>
        <translation>Der gerade gültige Einmalcode</translation>
    </message>
    <message>
        <source>Seconds until the one-time code changes</source>
        <translation>Sekunden bis zum nächsten Einmalcode</translation>
    </message>
    <message>
        <source>Pinned</source>
        <translation>Angeheftet</translation>
    </message>
    <message>
        <source>A pinned entry stays at the top of the list</source>
        <translation>Ein angehefteter Eintrag bleibt oben in der Liste</translation>
    </message>
    <message>
        <source>Parts of the entry</source>
        <translation>Teile des Eintrags</translation>
    </message>
    <message>
        <source>&amp;Entry</source>
        <translation>&amp;Eintrag</translation>
    </message>
    <message>
        <source>Ta&amp;gs:</source>
        <translation>Schlag&amp;wörter:</translation>
    </message>
    <message>
        <source>Comma-separated, such as Work/Servers, Mail</source>
        <translation>Durch Kommas getrennt, etwa Arbeit/Server, Mail</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Schlagwörter</translation>
    </message>
    <message>
        <source>&amp;Fields</source>
        <translation>&amp;Felder</translation>
    </message>
    <message>
        <source>Custom fields</source>
        <translation>Eigene Felder</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Protected</source>
        <translation>Geschützt</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>Add field</source>
        <translation>Feld hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>Entfe&amp;rnen</translation>
    </message>
    <message>
        <source>Remove field</source>
        <translation>Feld entfernen</translation>
    </message>
    <message>
        <source>Move &amp;up</source>
        <translation>Nach &amp;oben</translation>
    </message>
    <message>
        <source>Move field up</source>
        <translation>Feld nach oben</translation>
    </message>
    <message>
        <source>Move &amp;down</source>
        <translation>Nach &amp;unten</translation>
    </message>
    <message>
        <source>Move field down</source>
        <translation>Feld nach unten</translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation>Na&amp;me:</translation>
    </message>
    <message>
        <source>Field name</source>
        <translation>Feldname</translation>
    </message>
    <message>
        <source>&amp;Value:</source>
        <translation>Wer&amp;t:</translation>
    </message>
    <message>
        <source>Field value</source>
        <translation>Feldwert</translation>
    </message>
    <message>
        <source>&amp;Protected</source>
        <translation>&amp;Geschützt</translation>
    </message>
    <message>
        <source>A protected value is a secret like the password</source>
        <translation>Ein geschützter Wert ist ein Geheimnis wie das Passwort</translation>
    </message>
    <message>
        <source>&amp;Show value</source>
        <translation>Wert an&amp;zeigen</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Copy field value</source>
        <translation>Feldwert kopieren</translation>
    </message>
    <message>
        <source>A&amp;ttachments</source>
        <translation>A&amp;nhänge</translation>
    </message>
    <message>
        <source>Attachments</source>
        <translation>Anhänge</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>&amp;Add...</source>
        <translation>&amp;Hinzufügen...</translation>
    </message>
    <message>
        <source>Add attachment</source>
        <translation>Anhang hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Save As...</source>
        <translation>&amp;Speichern unter...</translation>
    </message>
    <message>
        <source>Save attachment as</source>
        <translation>Anhang speichern unter</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Öffnen</translation>
    </message>
    <message>
        <source>Open attachment</source>
        <translation>Anhang öffnen</translation>
    </message>
    <message>
        <source>Opens a temporary copy with the desktop&apos;s program; the copy goes when the editor closes</source>
        <translation>Öffnet eine vorübergehende Kopie mit dem Programm der Arbeitsumgebung; die Kopie verschwindet, wenn der Editor schließt</translation>
    </message>
    <message>
        <source>Remove attachment</source>
        <translation>Anhang entfernen</translation>
    </message>
    <message>
        <source>&amp;History</source>
        <translation>&amp;Verlauf</translation>
    </message>
    <message>
        <source>Created:</source>
        <translation>Angelegt:</translation>
    </message>
    <message>
        <source>Modified:</source>
        <translation>Geändert:</translation>
    </message>
    <message>
        <source>Earlier &amp;versions, newest first:</source>
        <translation>Frühere Ver&amp;sionen, neueste zuerst:</translation>
    </message>
    <message>
        <source>Earlier versions</source>
        <translation>Frühere Versionen</translation>
    </message>
    <message>
        <source>&amp;Show...</source>
        <translation>&amp;Zeigen...</translation>
    </message>
    <message>
        <source>Show version</source>
        <translation>Version zeigen</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>Restore version</source>
        <translation>Version wiederherstellen</translation>
    </message>
    <message>
        <source>The form takes this version&apos;s values; saving keeps them as a new version</source>
        <translation>Das Formular übernimmt die Werte dieser Version; beim Speichern werden sie als neue Version aufbewahrt</translation>
    </message>
    <message>
        <source>Never offer in the browser</source>
        <translation>Nie im Browser anbieten</translation>
    </message>
    <message>
        <source>The browser extension is never given this entry</source>
        <translation>Die Browser-Erweiterung erhält diesen Eintrag nie</translation>
    </message>
</context>
<context>
    <name>BrowserAssociateDialog</name>
    <message>
        <source>Connect a Browser</source>
        <translation>Browser verbinden</translation>
    </message>
    <message>
        <source>A browser extension asks to connect to Quillmarte. Give this connection a name to allow it.</source>
        <translation>Eine Browser-Erweiterung möchte sich mit Quillmarte verbinden. Geben Sie dieser Verbindung einen Namen, um sie zu erlauben.</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Connection name</source>
        <translation>Name der Verbindung</translation>
    </message>
    <message>
        <source>&amp;Allow</source>
        <translation>&amp;Erlauben</translation>
    </message>
    <message>
        <source>&amp;Deny</source>
        <translation>&amp;Ablehnen</translation>
    </message>
</context>
<context>
    <name>BrowserServer</name>
    <message>
        <source>There is no folder private to the user for the browser&apos;s socket.</source>
        <translation>Für den Socket des Browsers gibt es keinen Ordner, der nur dem Benutzer gehört.</translation>
    </message>
    <message>
        <source>Another window already serves the browser.</source>
        <translation>Ein anderes Fenster bedient den Browser bereits.</translation>
    </message>
    <message>
        <source>The browser&apos;s socket %1 could not be made.</source>
        <translation>Der Socket %1 für den Browser konnte nicht angelegt werden.</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>The vault folder (default: the one Quillmarte uses).</source>
        <translation>Der Tresorordner (Vorgabe: der von Quillmarte verwendete).</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>Diese Hilfe anzeigen.</translation>
    </message>
    <message>
        <source>Show the version.</source>
        <translation>Die Version anzeigen.</translation>
    </message>
    <message>
        <source>Reads and changes Quillmarte vaults. The master passphrase is read from the terminal without echo, or as the first line of standard input.</source>
        <translation>Liest und ändert Quillmarte-Tresore. Die Master-Passphrase wird ohne Echo vom Terminal gelesen oder als erste Zeile der Standardeingabe.</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>Befehle:</translation>
    </message>
    <message>
        <source>%1 COMMAND --help shows a command&apos;s options.</source>
        <translation>%1 COMMAND --help zeigt die Optionen eines Befehls.</translation>
    </message>
    <message>
        <source>No command was given.</source>
        <translation>Es wurde kein Befehl angegeben.</translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;.</source>
        <translation>Unbekannter Befehl „%1“.</translation>
    </message>
    <message>
        <source>%1 needs %2.</source>
        <translation>%1 benötigt %2.</translation>
    </message>
    <message>
        <source>Too many arguments for %1.</source>
        <translation>Zu viele Argumente für %1.</translation>
    </message>
    <message>
        <source>The folder must not be empty.</source>
        <translation>Der Ordner darf nicht leer sein.</translation>
    </message>
    <message>
        <source>Print JSON for programs.</source>
        <translation>JSON für Programme ausgeben.</translation>
    </message>
    <message>
        <source>New title.</source>
        <translation>Neuer Titel.</translation>
    </message>
    <message>
        <source>User name.</source>
        <translation>Benutzername.</translation>
    </message>
    <message>
        <source>Web address.</source>
        <translation>Webadresse.</translation>
    </message>
    <message>
        <source>Notes.</source>
        <translation>Notizen.</translation>
    </message>
    <message>
        <source>List the entry first.</source>
        <translation>Den Eintrag zuerst auflisten.</translation>
    </message>
    <message>
        <source>List the entry with the others.</source>
        <translation>Den Eintrag mit den anderen auflisten.</translation>
    </message>
    <message>
        <source>Read the password: the next line of standard input, or a prompt without echo on a terminal.</source>
        <translation>Das Passwort lesen: die nächste Zeile der Standardeingabe oder eine Abfrage ohne Echo am Terminal.</translation>
    </message>
    <message>
        <source>Master passphrase: </source>
        <translation>Master-Passphrase: </translation>
    </message>
    <message>
        <source>The server is unknown and there is no terminal to ask whether to trust its host key (hash %1): refused.</source>
        <translation>Der Server ist unbekannt, und es gibt kein Terminal, um zu fragen, ob seinem Host-Schlüssel (Hash %1) vertraut wird: abgelehnt.</translation>
    </message>
    <message>
        <source>Trust it?</source>
        <translation>Vertrauen?</translation>
    </message>
    <message>
        <source>Download from the server failed: %1</source>
        <translation>Herunterladen vom Server fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>No master passphrase was given.</source>
        <translation>Es wurde keine Master-Passphrase angegeben.</translation>
    </message>
    <message>
        <source>Repeat it: </source>
        <translation>Wiederholen: </translation>
    </message>
    <message>
        <source>The passphrases do not match.</source>
        <translation>Die Passphrasen stimmen nicht überein.</translation>
    </message>
    <message>
        <source>There is no vault in %1.</source>
        <translation>In %1 gibt es keinen Tresor.</translation>
    </message>
    <message>
        <source>Unable to create path %1.</source>
        <translation>Der Pfad %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>There is no vault in %1 yet; a new one is made.</source>
        <translation>In %1 gibt es noch keinen Tresor; ein neuer wird angelegt.</translation>
    </message>
    <message>
        <source>New master passphrase: </source>
        <translation>Neue Master-Passphrase: </translation>
    </message>
    <message>
        <source>The vault could not be written to %1: %2</source>
        <translation>Der Tresor konnte nicht nach %1 geschrieben werden: %2</translation>
    </message>
    <message>
        <source>The vault was saved, but the upload to the server failed: %1</source>
        <translation>Der Tresor wurde gespeichert, aber das Hochladen auf den Server ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>No entry has the title or ID &quot;%1&quot;.</source>
        <translation>Kein Eintrag hat den Titel oder die ID „%1“.</translation>
    </message>
    <message>
        <source>%1 entries have the title &quot;%2&quot;; name one by its ID:</source>
        <translation>%1 Einträge haben den Titel „%2“; nennen Sie einen über seine ID:</translation>
    </message>
    <message>
        <source>The entry &quot;%1&quot; has no ID to change it by.</source>
        <translation>Der Eintrag „%1“ hat keine ID, über die er geändert werden kann.</translation>
    </message>
    <message>
        <source>Password: </source>
        <translation>Passwort: </translation>
    </message>
    <message>
        <source>No password was given.</source>
        <translation>Es wurde kein Passwort angegeben.</translation>
    </message>
    <message>
        <source>--generate and --password-stdin exclude each other.</source>
        <translation>--generate und --password-stdin schließen einander aus.</translation>
    </message>
    <message>
        <source>--pinned and --unpinned exclude each other.</source>
        <translation>--pinned und --unpinned schließen einander aus.</translation>
    </message>
    <message>
        <source>The title must not be blank.</source>
        <translation>Der Titel darf nicht leer sein.</translation>
    </message>
    <message>
        <source>Title: %1</source>
        <translation>Titel: %1</translation>
    </message>
    <message>
        <source>User: %1</source>
        <translation>Benutzer: %1</translation>
    </message>
    <message>
        <source>Password: %1</source>
        <translation>Passwort: %1</translation>
    </message>
    <message>
        <source>URL: %1</source>
        <translation>URL: %1</translation>
    </message>
    <message>
        <source>Pinned: %1</source>
        <translation>Angeheftet: %1</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>ja</translation>
    </message>
    <message>
        <source>no</source>
        <translation>nein</translation>
    </message>
    <message>
        <source>ID: %1</source>
        <translation>ID: %1</translation>
    </message>
    <message>
        <source>Notes: </source>
        <translation>Notizen: </translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>All entries are exported as plain text to %1.</source>
        <translation>Alle Einträge werden als Klartext nach %1 exportiert.</translation>
    </message>
    <message numerus="yes">
        <source>Imported %n entry</source>
        <translation>
            <numerusform>%n Eintrag importiert</numerusform>
            <numerusform>%n Einträge importiert</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Imported %n entries</source>
        <translation>
            <numerusform>%n Eintrag importiert</numerusform>
            <numerusform>%n Einträge importiert</numerusform>
        </translation>
    </message>
    <message>
        <source>List the titles and user names, pinned entries first.</source>
        <translation>Die Titel und Benutzernamen auflisten, angeheftete Einträge zuerst.</translation>
    </message>
    <message>
        <source>Add an entry; prints its ID. The password is read unless --generate is given.</source>
        <translation>Einen Eintrag hinzufügen; gibt seine ID aus. Das Passwort wird gelesen, außer --generate ist angegeben.</translation>
    </message>
    <message>
        <source>Remove an entry.</source>
        <translation>Einen Eintrag entfernen.</translation>
    </message>
    <message>
        <source>List the pairs of entries that share a password under different titles.</source>
        <translation>Die Paare von Einträgen auflisten, die unter verschiedenen Titeln dasselbe Passwort haben.</translation>
    </message>
    <message>
        <source>Change the master passphrase and rewrite the vault.</source>
        <translation>Die Master-Passphrase ändern und den Tresor neu schreiben.</translation>
    </message>
    <message>
        <source>Usage: %1 [--folder DIR] COMMAND [OPTIONS] [ARGUMENTS]  (%1 --help lists the commands)</source>
        <translation>Aufruf: %1 [--folder DIR] COMMAND [OPTIONS] [ARGUMENTS]  (%1 --help listet die Befehle auf)</translation>
    </message>
    <message>
        <source>Usage: %1 [--folder DIR] %2</source>
        <translation>Aufruf: %1 [--folder DIR] %2</translation>
    </message>
    <message>
        <source>Passphrase of the server&apos;s copy (empty: leave it as it is): </source>
        <translation>Passphrase der Kopie auf dem Server (leer: so lassen, wie sie ist): </translation>
    </message>
    <message>
        <source>The server&apos;s copy was merged; the vault now opens with its passphrase.</source>
        <translation>Die Kopie auf dem Server wurde zusammengeführt; der Tresor öffnet sich jetzt mit ihrer Passphrase.</translation>
    </message>
    <message>
        <source>Show the one-time code&apos;s secret too.</source>
        <translation>Auch das Geheimnis des Einmalcodes zeigen.</translation>
    </message>
    <message>
        <source>The new master passphrase is weak: about %1 bits. Without a terminal to confirm it, it is refused; give one of at least %2 bits.</source>
        <translation>Die neue Master-Passphrase ist schwach: etwa %1 Bit. Ohne ein Terminal, um sie zu bestätigen, wird sie abgelehnt; geben Sie eine mit mindestens %2 Bit an.</translation>
    </message>
    <message>
        <source>The weak passphrase was not used.</source>
        <translation>Die schwache Passphrase wurde nicht verwendet.</translation>
    </message>
    <message>
        <source>One-time code secret: %1</source>
        <translation>Geheimnis des Einmalcodes: %1</translation>
    </message>
    <message numerus="yes">
        <source>Replaced %n entry; the vault before the import was kept at %1.</source>
        <translation>
            <numerusform>%n Eintrag ersetzt; der Tresor vor dem Import wurde unter %1 aufbewahrt.</numerusform>
            <numerusform>%n Einträge ersetzt; der Tresor vor dem Import wurde unter %1 aufbewahrt.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Replaced %n entries; the vault before the import was kept at %1.</source>
        <translation>
            <numerusform>%n Eintrag ersetzt; der Tresor vor dem Import wurde unter %1 aufbewahrt.</numerusform>
            <numerusform>%n Einträge ersetzt; der Tresor vor dem Import wurde unter %1 aufbewahrt.</numerusform>
        </translation>
    </message>
    <message>
        <source>Replace all entries by those of a JSON file; the vault before is kept beside it.</source>
        <translation>Alle Einträge durch die einer JSON-Datei ersetzen; der Tresor davor wird daneben aufbewahrt.</translation>
    </message>
    <message>
        <source>The passphrase is longer than the %L1 characters it may have.</source>
        <translation>Die Passphrase ist länger als die %L1 Zeichen, die sie haben darf.</translation>
    </message>
    <message>
        <source>Show the password, the one-time code&apos;s secret and the values of protected fields too.</source>
        <translation>Auch das Passwort, das Geheimnis des Einmalcodes und die Werte geschützter Felder zeigen.</translation>
    </message>
    <message>
        <source>A tag; may be given more than once. On edit the tags given replace the entry&apos;s.</source>
        <translation>Ein Schlagwort; darf mehrfach angegeben werden. Beim Bearbeiten ersetzen die angegebenen Schlagwörter die des Eintrags.</translation>
    </message>
    <message>
        <source>Remove all tags of the entry.</source>
        <translation>Alle Schlagwörter des Eintrags entfernen.</translation>
    </message>
    <message>
        <source>Set or add an unprotected custom field; may be given more than once.</source>
        <translation>Ein ungeschütztes eigenes Feld setzen oder hinzufügen; darf mehrfach angegeben werden.</translation>
    </message>
    <message>
        <source>Set or add a protected custom field, its value read like the password (after it); may be given more than once.</source>
        <translation>Ein geschütztes eigenes Feld setzen oder hinzufügen, dessen Wert wie das Passwort (nach ihm) gelesen wird; darf mehrfach angegeben werden.</translation>
    </message>
    <message>
        <source>Replace an attachment of the same name.</source>
        <translation>Einen gleichnamigen Anhang ersetzen.</translation>
    </message>
    <message>
        <source>Overwrite FILE if it exists.</source>
        <translation>FILE überschreiben, wenn es existiert.</translation>
    </message>
    <message>
        <source>The entry&apos;s &quot;%1&quot; member has a form this version does not read; it is left as it is, and nothing was changed.</source>
        <translation>Das Element „%1“ des Eintrags hat eine Form, die diese Version nicht liest; es bleibt, wie es ist, und nichts wurde geändert.</translation>
    </message>
    <message>
        <source>Value of the protected field &quot;%1&quot;: </source>
        <translation>Wert des geschützten Feldes „%1“: </translation>
    </message>
    <message>
        <source>No value was given for the field &quot;%1&quot;.</source>
        <translation>Für das Feld „%1“ wurde kein Wert angegeben.</translation>
    </message>
    <message>
        <source>--tag and --no-tags exclude each other.</source>
        <translation>--tag und --no-tags schließen einander aus.</translation>
    </message>
    <message>
        <source>A tag must not be blank.</source>
        <translation>Ein Schlagwort darf nicht leer sein.</translation>
    </message>
    <message>
        <source>--field takes NAME=VALUE, not &quot;%1&quot;.</source>
        <translation>--field erwartet NAME=VALUE, nicht „%1“.</translation>
    </message>
    <message>
        <source>Tags: %1</source>
        <translation>Schlagwörter: %1</translation>
    </message>
    <message>
        <source>Fields:</source>
        <translation>Felder:</translation>
    </message>
    <message>
        <source>(protected; shown with --password)</source>
        <translation>(geschützt; mit --password gezeigt)</translation>
    </message>
    <message>
        <source>Created: %1</source>
        <translation>Angelegt: %1</translation>
    </message>
    <message>
        <source>Modified: %1</source>
        <translation>Geändert: %1</translation>
    </message>
    <message>
        <source>Attachments:</source>
        <translation>Anhänge:</translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n byte)</source>
        <translation>
            <numerusform>%1 (%n Byte)</numerusform>
            <numerusform>%1 (%n Bytes)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n bytes)</source>
        <translation>
            <numerusform>%1 (%n Byte)</numerusform>
            <numerusform>%1 (%n Bytes)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>History: %n earlier version</source>
        <translation>
            <numerusform>Verlauf: %n frühere Version</numerusform>
            <numerusform>Verlauf: %n frühere Versionen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>History: %n earlier versions</source>
        <translation>
            <numerusform>Verlauf: %n frühere Version</numerusform>
            <numerusform>Verlauf: %n frühere Versionen</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 cannot be attached: %2</source>
        <translation>%1 kann nicht angehängt werden: %2</translation>
    </message>
    <message>
        <source>The entry already has an attachment named &quot;%1&quot;; --replace replaces it.</source>
        <translation>Der Eintrag hat bereits einen Anhang namens „%1“; --replace ersetzt ihn.</translation>
    </message>
    <message>
        <source>%1 exists already; --force overwrites it.</source>
        <translation>%1 existiert bereits; --force überschreibt es.</translation>
    </message>
    <message>
        <source>The entry has no attachment named &quot;%1&quot;.</source>
        <translation>Der Eintrag hat keinen Anhang namens „%1“.</translation>
    </message>
    <message>
        <source>Change an entry; it gets a new ID (printed) and moves to the end, the entry as it was goes to its history. Fields not given keep their values; --tag replaces all tags.</source>
        <translation>Einen Eintrag ändern; er erhält eine neue ID (ausgegeben) und rückt ans Ende, der Eintrag, wie er war, kommt in seinen Verlauf. Nicht angegebene Felder behalten ihre Werte; --tag ersetzt alle Schlagwörter.</translation>
    </message>
    <message>
        <source>Attach a file under its name, as an edit: the entry gets a new ID (printed). A name the entry has already is refused unless --replace is given.</source>
        <translation>Eine Datei unter ihrem Namen anhängen, als Bearbeitung: Der Eintrag erhält eine neue ID (ausgegeben). Ein Name, den der Eintrag schon hat, wird abgelehnt, außer --replace ist angegeben.</translation>
    </message>
    <message>
        <source>Write an attachment to an owner-only FILE (&quot;-&quot;: standard output); an existing FILE only with --force.</source>
        <translation>Einen Anhang in eine nur für den Eigentümer lesbare FILE schreiben („-“: Standardausgabe); eine vorhandene FILE nur mit --force.</translation>
    </message>
    <message>
        <source>The file&apos;s format, when it is not to be told from its content: %1.</source>
        <translation>Das Format der Datei, wenn es sich nicht am Inhalt erkennen lässt: %1.</translation>
    </message>
    <message>
        <source>The format to write: %1.</source>
        <translation>Das zu schreibende Format: %1.</translation>
    </message>
    <message>
        <source>The key file that opens the database, with its password (which may then be empty).</source>
        <translation>Die Schlüsseldatei, die die Datenbank zusammen mit ihrem Passwort öffnet (das dann leer sein darf).</translation>
    </message>
    <message>
        <source>Tell what would be added, and change nothing.</source>
        <translation>Zeigen, was hinzugefügt würde, und nichts ändern.</translation>
    </message>
    <message>
        <source>Password of %1: </source>
        <translation>Passwort von %1: </translation>
    </message>
    <message>
        <source>No password was given for %1.</source>
        <translation>Für %1 wurde kein Passwort angegeben.</translation>
    </message>
    <message>
        <source>Unknown format &quot;%1&quot;; the formats are: %2.</source>
        <translation>Unbekanntes Format „%1“; die Formate sind: %2.</translation>
    </message>
    <message>
        <source>The format of %1 is not known; name it with --format: %2.</source>
        <translation>Das Format von %1 ist nicht bekannt; geben Sie es mit --format an: %2.</translation>
    </message>
    <message>
        <source>%n identical entry skipped</source>
        <translation>%n gleicher Eintrag übersprungen</translation>
    </message>
    <message>
        <source>%n identical entries skipped</source>
        <translation>%n gleicher Eintrag übersprungen</translation>
    </message>
    <message>
        <source>Would add %n entry</source>
        <translation>Würde %n Eintrag hinzufügen</translation>
    </message>
    <message>
        <source>Would add %n entries</source>
        <translation>Würde %n Eintrag hinzufügen</translation>
    </message>
    <message>
        <source>Added %n entry</source>
        <translation>%n Eintrag hinzugefügt</translation>
    </message>
    <message>
        <source>Added %n entries</source>
        <translation>%n Eintrag hinzugefügt</translation>
    </message>
    <message>
        <source>%1; %2.</source>
        <translation>%1; %2.</translation>
    </message>
    <message>
        <source>Not carried over: %1</source>
        <translation>Nicht übernommen: %1</translation>
    </message>
    <message>
        <source>Nothing was changed (--dry-run).</source>
        <translation>Nichts wurde geändert (--dry-run).</translation>
    </message>
    <message>
        <source>--format names the format to write: %1.</source>
        <translation>--format nennt das zu schreibende Format: %1.</translation>
    </message>
    <message>
        <source>Add the entries of another password manager&apos;s export (a file, or a pass store&apos;s folder) beside the vault&apos;s; entries the vault has already are skipped. The format is told from the content unless --format names it; a database&apos;s password is read after the master passphrase.</source>
        <translation>Die Einträge aus dem Export eines anderen Passwortmanagers (eine Datei oder der Ordner eines pass-Speichers) zu denen des Tresors hinzufügen; Einträge, die der Tresor schon hat, werden übersprungen. Das Format wird am Inhalt erkannt, sofern --format es nicht nennt; das Passwort einer Datenbank wird nach der Master-Passphrase gelesen.</translation>
    </message>
    <message>
        <source>Print only this value, secret or not: title, user, password, url, notes, otp, totp, id, tags or a custom field&apos;s name (field:NAME when it is named like one of those); may be given more than once.</source>
        <translation>Nur diesen Wert ausgeben, geheim oder nicht: title, user, password, url, notes, otp, totp, id, tags oder den Namen eines eigenen Felds (field:NAME, wenn es wie einer davon heißt); darf mehrmals angegeben werden.</translation>
    </message>
    <message>
        <source>Print the seconds the code stays valid on a second line.</source>
        <translation>In einer zweiten Zeile ausgeben, wie viele Sekunden der Code noch gilt.</translation>
    </message>
    <message numerus="yes">
        <source>Try again (%n try left).</source>
        <translation>
            <numerusform>Erneut versuchen (noch %n Versuch).</numerusform>
            <numerusform>Erneut versuchen (noch %n Versuche).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Try again (%n tries left).</source>
        <translation>
            <numerusform>Erneut versuchen (noch %n Versuch).</numerusform>
            <numerusform>Erneut versuchen (noch %n Versuche).</numerusform>
        </translation>
    </message>
    <message>
        <source>Did you mean: %1?</source>
        <translation>Meinten Sie: %1?</translation>
    </message>
    <message>
        <source>%1 entries have the title &quot;%2&quot; in some letter case; name one by its ID:</source>
        <translation>%1 Einträge haben den Titel „%2“ in irgendeiner Schreibweise; nennen Sie einen mit seiner ID:</translation>
    </message>
    <message>
        <source>No entry matches &quot;%1&quot;.</source>
        <translation>Kein Eintrag passt zu „%1“.</translation>
    </message>
    <message>
        <source>List the entries the window&apos;s search finds for TEXT, as ls lists them: the text in the titles, or words starting with user:, url:, notes:, tag: or field:NAME[=TEXT]; passwords and protected values are never searched.</source>
        <translation>Die Einträge, die die Suche des Fensters für TEXT findet, so auflisten, wie ls sie auflistet: den Text in den Titeln oder Wörter, die mit user:, url:, notes:, tag: oder field:NAME[=TEXT] beginnen; Passwörter und geschützte Werte werden nie durchsucht.</translation>
    </message>
    <message>
        <source>Show an entry with its tags, custom fields, times, attachments and the count of earlier versions; the password and protected values only with --password, the one-time code&apos;s secret only with --password or --otp; with -a only the values named, one a line.</source>
        <translation>Einen Eintrag mit seinen Schlagwörtern, eigenen Feldern, Zeiten, Anhängen und der Zahl früherer Versionen zeigen; das Passwort und geschützte Werte nur mit --password, das Geheimnis des Einmalcodes nur mit --password oder --otp; mit -a nur die genannten Werte, einer pro Zeile.</translation>
    </message>
    <message>
        <source>Print the entry&apos;s current one-time code.</source>
        <translation>Den aktuellen Einmalcode des Eintrags ausgeben.</translation>
    </message>
    <message>
        <source>Copy the password, the user name, the current one-time code or a named value to the clipboard, and clear it after a while if it still holds that.</source>
        <translation>Das Passwort, den Benutzernamen, den aktuellen Einmalcode oder einen genannten Wert in die Zwischenablage kopieren und sie nach einer Weile leeren, wenn sie ihn noch enthält.</translation>
    </message>
    <message>
        <source>Copied the user name of &quot;%1&quot; to the clipboard.</source>
        <translation>Der Benutzername von „%1“ wurde in die Zwischenablage kopiert.</translation>
    </message>
    <message>
        <source>Copied the one-time code of &quot;%1&quot; to the clipboard.</source>
        <translation>Der Einmalcode von „%1“ wurde in die Zwischenablage kopiert.</translation>
    </message>
    <message>
        <source>Copied the value &quot;%1&quot; of &quot;%2&quot; to the clipboard.</source>
        <translation>Der Wert „%1“ von „%2“ wurde in die Zwischenablage kopiert.</translation>
    </message>
    <message>
        <source>Copied the password of &quot;%1&quot; to the clipboard.</source>
        <translation>Das Passwort von „%1“ wurde in die Zwischenablage kopiert.</translation>
    </message>
    <message numerus="yes">
        <source>The clipboard is cleared in %n second; Ctrl+C clears it now.</source>
        <translation>
            <numerusform>Die Zwischenablage wird in %n Sekunde geleert; Strg+C leert sie sofort.</numerusform>
            <numerusform>Die Zwischenablage wird in %n Sekunden geleert; Strg+C leert sie sofort.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The clipboard is cleared in %n seconds; Ctrl+C clears it now.</source>
        <translation>
            <numerusform>Die Zwischenablage wird in %n Sekunde geleert; Strg+C leert sie sofort.</numerusform>
            <numerusform>Die Zwischenablage wird in %n Sekunden geleert; Strg+C leert sie sofort.</numerusform>
        </translation>
    </message>
    <message>
        <source>The clipboard holds something else now; it was left as it is.</source>
        <translation>Die Zwischenablage enthält inzwischen etwas anderes; sie wurde so gelassen.</translation>
    </message>
    <message>
        <source>The clipboard could not be cleared.</source>
        <translation>Die Zwischenablage konnte nicht geleert werden.</translation>
    </message>
    <message>
        <source>The clipboard was cleared.</source>
        <translation>Die Zwischenablage wurde geleert.</translation>
    </message>
    <message>
        <source>Copy the user name instead of the password.</source>
        <translation>Den Benutzernamen statt des Passworts kopieren.</translation>
    </message>
    <message>
        <source>Copy the current one-time code.</source>
        <translation>Den aktuellen Einmalcode kopieren.</translation>
    </message>
    <message>
        <source>Copy the value of that name (as show -a names them) instead.</source>
        <translation>Stattdessen den Wert dieses Namens kopieren (so benannt wie bei show -a).</translation>
    </message>
    <message>
        <source>Clear the clipboard after S seconds (default: the ClipboardClearSeconds setting when above 0, else 10); 0 leaves the value there and ends at once.</source>
        <translation>Die Zwischenablage nach S Sekunden leeren (Vorgabe: die Einstellung ClipboardClearSeconds, wenn sie über 0 liegt, sonst 10); 0 lässt den Wert dort und endet sofort.</translation>
    </message>
    <message>
        <source>--user, --totp and -a exclude each other, and -a is given once.</source>
        <translation>--user, --totp und -a schließen einander aus, und -a wird nur einmal angegeben.</translation>
    </message>
    <message>
        <source>--timeout takes a number of seconds from 0 to %1, not &quot;%2&quot;.</source>
        <translation>--timeout nimmt eine Zahl von Sekunden von 0 bis %1, nicht „%2“.</translation>
    </message>
    <message>
        <source>The value to copy is empty; nothing was copied.</source>
        <translation>Der zu kopierende Wert ist leer; nichts wurde kopiert.</translation>
    </message>
    <message>
        <source>The clipboard could not be set: %1</source>
        <translation>Die Zwischenablage konnte nicht gesetzt werden: %1</translation>
    </message>
    <message>
        <source>%1 could not be started: %2</source>
        <translation>%1 konnte nicht gestartet werden: %2</translation>
    </message>
    <message>
        <source>%1 ended abnormally.</source>
        <translation>%1 endete nicht regulär.</translation>
    </message>
    <message>
        <source>%1 ended with exit status %2.</source>
        <translation>%1 endete mit dem Status %2.</translation>
    </message>
    <message>
        <source>Copying needs wl-copy and wl-paste (the wl-clipboard package) or xclip (the xclip package); install one of them. Nothing was copied.</source>
        <translation>Zum Kopieren braucht es wl-copy und wl-paste (Paket wl-clipboard) oder xclip (Paket xclip); installieren Sie eines davon. Nichts wurde kopiert.</translation>
    </message>
    <message>
        <source>Copying in a Wayland session needs wl-copy and wl-paste; install the wl-clipboard package. Nothing was copied.</source>
        <translation>Zum Kopieren in einer Wayland-Sitzung braucht es wl-copy und wl-paste; installieren Sie das Paket wl-clipboard. Nichts wurde kopiert.</translation>
    </message>
    <message>
        <source>Copying on an X11 display needs xclip; install the xclip package. Nothing was copied.</source>
        <translation>Zum Kopieren auf einer X11-Anzeige braucht es xclip; installieren Sie das Paket xclip. Nichts wurde kopiert.</translation>
    </message>
    <message>
        <source>There is no desktop session to copy to: neither WAYLAND_DISPLAY nor DISPLAY is set. Nothing was copied.</source>
        <translation>Es gibt keine Desktop-Sitzung, in die kopiert werden kann: weder WAYLAND_DISPLAY noch DISPLAY ist gesetzt. Nichts wurde kopiert.</translation>
    </message>
    <message>
        <source>The entry has no field &quot;%1&quot;.</source>
        <translation>Der Eintrag hat kein Feld „%1“.</translation>
    </message>
    <message>
        <source>The entry has no one-time code.</source>
        <translation>Der Eintrag hat keinen Einmalcode.</translation>
    </message>
    <message>
        <source>The entry&apos;s one-time code cannot be read: %1</source>
        <translation>Der Einmalcode des Eintrags ist nicht lesbar: %1</translation>
    </message>
    <message>
        <source>The entry&apos;s one-time code could not be made.</source>
        <translation>Der Einmalcode des Eintrags konnte nicht erzeugt werden.</translation>
    </message>
    <message>
        <source>Generate the password as the window&apos;s Generate does, with the stored generator choices; --generate=LENGTH makes one of LENGTH characters.</source>
        <translation>Das Passwort so erzeugen wie „Passwort erzeugen“ im Fenster, mit den gespeicherten Einstellungen des Generators; --generate=LENGTH erzeugt eines aus LENGTH Zeichen.</translation>
    </message>
    <message>
        <source>With --generate: print the new password too, on the line after the ID.</source>
        <translation>Mit --generate: auch das neue Passwort ausgeben, in der Zeile nach der ID.</translation>
    </message>
    <message>
        <source>Read the one-time code&apos;s Base32 secret or otpauth:// URI like the password (after it); on edit an empty one removes the code.</source>
        <translation>Das Base32-Geheimnis oder die otpauth://-URI des Einmalcodes wie das Passwort lesen (danach); bei edit entfernt ein leerer Wert den Code.</translation>
    </message>
    <message>
        <source>Make a password of N characters (as LENGTH does).</source>
        <translation>Ein Passwort aus N Zeichen erzeugen (wie LENGTH).</translation>
    </message>
    <message>
        <source>Leave out capital letters.</source>
        <translation>Großbuchstaben weglassen.</translation>
    </message>
    <message>
        <source>Leave out small letters.</source>
        <translation>Kleinbuchstaben weglassen.</translation>
    </message>
    <message>
        <source>Leave out digits.</source>
        <translation>Ziffern weglassen.</translation>
    </message>
    <message>
        <source>Leave out symbols.</source>
        <translation>Sonderzeichen weglassen.</translation>
    </message>
    <message>
        <source>Leave out characters easily mistaken for one another.</source>
        <translation>Leicht verwechselbare Zeichen weglassen.</translation>
    </message>
    <message>
        <source>Use at least one character of each kind chosen.</source>
        <translation>Mindestens ein Zeichen jeder gewählten Art verwenden.</translation>
    </message>
    <message>
        <source>Make a passphrase of N words from the word list.</source>
        <translation>Eine Passphrase aus N Wörtern der Wortliste erzeugen.</translation>
    </message>
    <message>
        <source>Put S between the words of a passphrase (makes one).</source>
        <translation>S zwischen die Wörter einer Passphrase setzen (erzeugt eine).</translation>
    </message>
    <message>
        <source>%1 and %2 exclude each other.</source>
        <translation>%1 und %2 schließen einander aus.</translation>
    </message>
    <message>
        <source>One-time code secret or otpauth:// URI: </source>
        <translation>Geheimnis des Einmalcodes oder otpauth://-URI: </translation>
    </message>
    <message>
        <source>--print needs --generate.</source>
        <translation>--print braucht --generate.</translation>
    </message>
    <message>
        <source>Print a random password or passphrase, made with the stored generator choices (as the window&apos;s Generate) but for those the options change.</source>
        <translation>Ein zufälliges Passwort oder eine Passphrase ausgeben, erzeugt mit den gespeicherten Einstellungen des Generators (wie „Passwort erzeugen“ im Fenster), außer denen, die die Optionen ändern.</translation>
    </message>
    <message>
        <source>Write all entries, passwords in the clear, to an owner-only JSON file; an existing FILE only with --force.</source>
        <translation>Alle Einträge, Passwörter im Klartext, in eine JSON-Datei schreiben, die nur der Besitzer lesen kann; eine schon vorhandene Datei FILE nur mit --force.</translation>
    </message>
    <message>
        <source>Write all entries, passwords in the clear, to an owner-only FILE in the format --format names, for another password manager to import; an existing FILE only with --force.</source>
        <translation>Alle Einträge, Passwörter im Klartext, in eine Datei FILE, die nur der Besitzer lesen kann, im Format schreiben, das --format nennt, zum Import in eine andere Passwortverwaltung; eine schon vorhandene FILE nur mit --force.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Show this help.</source>
        <translation>Diese Hilfe anzeigen.</translation>
    </message>
    <message>
        <source>Show the version.</source>
        <translation>Die Version anzeigen.</translation>
    </message>
    <message>
        <source>Usage: %1 [options]</source>
        <translation>Aufruf: %1 [Optionen]</translation>
    </message>
    <message>
        <source>%1 keeps passwords in a vault encrypted under a master passphrase.
One copy runs per user: starting it again brings the running window forward.</source>
        <translation>%1 bewahrt Passwörter in einem Tresor auf, der mit einer Master-Passphrase verschlüsselt ist.
Je Benutzer läuft eine Kopie: ein erneuter Start holt das laufende Fenster nach vorn.</translation>
    </message>
    <message>
        <source>Qt&apos;s own options (-platform, -style, -reverse, ...) are accepted as well.
quillmarte-cli reads and changes the vaults from scripts and terminals.</source>
        <translation>Die Optionen von Qt selbst (-platform, -style, -reverse, ...) werden ebenfalls angenommen.
quillmarte-cli liest und ändert die Tresore aus Skripten und Terminals.</translation>
    </message>
    <message>
        <source>Unexpected argument &quot;%1&quot;.</source>
        <translation>Unerwartetes Argument „%1“.</translation>
    </message>
    <message>
        <source>Try &quot;%1 --help&quot;.</source>
        <translation>Siehe „%1 --help“.</translation>
    </message>
</context>
<context>
    <name>CustomListWidgetItem</name>
    <message>
        <source>Pinned</source>
        <translation>Angeheftet</translation>
    </message>
</context>
<context>
    <name>Database</name>
    <message>
        <source>The vault could not be encrypted.</source>
        <translation>Der Tresor konnte nicht verschlüsselt werden.</translation>
    </message>
    <message>
        <source>The key could not be derived from the passphrase.</source>
        <translation>Aus der Passphrase konnte kein Schlüssel abgeleitet werden.</translation>
    </message>
    <message>
        <source>The vault file is damaged (too short).</source>
        <translation>Die Tresordatei ist beschädigt (zu kurz).</translation>
    </message>
    <message>
        <source>Wrong passphrase, or the vault file is damaged.</source>
        <translation>Falsche Passphrase, oder die Tresordatei ist beschädigt.</translation>
    </message>
    <message>
        <source>No master passphrase is held.</source>
        <translation>Es ist keine Master-Passphrase vorhanden.</translation>
    </message>
    <message>
        <source>Another copy of the vault is in its place and could not be kept aside.</source>
        <translation>An ihrer Stelle liegt eine andere Kopie des Tresors, die nicht beiseitegelegt werden konnte.</translation>
    </message>
    <message>
        <source>No temporary file could be made beside the vault.</source>
        <translation>Neben dem Tresor konnte keine temporäre Datei angelegt werden.</translation>
    </message>
    <message>
        <source>The vault file is damaged.</source>
        <translation>Die Tresordatei ist beschädigt.</translation>
    </message>
    <message>
        <source>The vault would be larger than %1 (the write stopped at %2 bytes); it was not written.</source>
        <translation>Der Tresor wäre größer als %1 (das Schreiben wurde bei %2 Bytes abgebrochen); er wurde nicht geschrieben.</translation>
    </message>
</context>
<context>
    <name>DesktopEntry</name>
    <message>
        <source>Password Manager</source>
        <translation>Passwortverwaltung</translation>
    </message>
    <message>
        <source>Keep passwords in a vault encrypted under a master passphrase</source>
        <translation>Passwörter in einem mit einer Master-Passphrase verschlüsselten Tresor aufbewahren</translation>
    </message>
    <message>
        <source>password;passphrase;vault;login;credentials;one-time code;TOTP;</source>
        <translation>Passwort;Kennwort;Passphrase;Tresor;Anmeldung;Zugangsdaten;Einmalcode;TOTP;</translation>
    </message>
    <message>
        <source>Keep passwords in an encrypted vault</source>
        <translation>Passwörter in einem verschlüsselten Tresor aufbewahren</translation>
    </message>
    <message>
        <source>Quillmarte keeps user names, passwords, web addresses, notes and one-time code secrets in one vault file, encrypted with AES-256-GCM under a key derived from your master passphrase. The vault locks when the window is minimised, after an idle time and when the desktop session locks.</source>
        <translation>Quillmarte bewahrt Benutzernamen, Passwörter, Webadressen, Notizen und Geheimnisse für Einmalcodes in einer Tresordatei auf, verschlüsselt mit AES-256-GCM unter einem Schlüssel, der aus Ihrer Master-Passphrase abgeleitet wird. Der Tresor sperrt sich, wenn das Fenster minimiert wird, nach einer Leerlaufzeit und wenn die Sitzung des Desktops gesperrt wird.</translation>
    </message>
    <message>
        <source>Search by title, user name or address, and pin the entries you use most</source>
        <translation>Nach Titel, Benutzername oder Adresse suchen und die meistgenutzten Einträge anheften</translation>
    </message>
    <message>
        <source>Copy a user name, a password or the current one-time code; the clipboard can be cleared after a set time</source>
        <translation>Einen Benutzernamen, ein Passwort oder den aktuellen Einmalcode kopieren; die Zwischenablage kann nach einer festgelegten Zeit geleert werden</translation>
    </message>
    <message>
        <source>Make passwords of random characters or passphrases of words</source>
        <translation>Passwörter aus zufälligen Zeichen oder Passphrasen aus Wörtern erzeugen</translation>
    </message>
    <message>
        <source>See which passwords several entries share</source>
        <translation>Sehen, welche Passwörter mehrere Einträge teilen</translation>
    </message>
    <message>
        <source>Keep several vaults as profiles, and keep a vault in step with your own SSH server</source>
        <translation>Mehrere Tresore als Profile führen und einen Tresor mit Ihrem eigenen SSH-Server abgleichen</translation>
    </message>
    <message>
        <source>Export all entries to a JSON file and import them again</source>
        <translation>Alle Einträge in eine JSON-Datei exportieren und wieder importieren</translation>
    </message>
    <message>
        <source>Import from KeePass, Bitwarden, 1Password and pass, and fill logins in the browser</source>
        <translation>Aus KeePass, Bitwarden, 1Password und pass importieren und Anmeldungen im Browser ausfüllen</translation>
    </message>
    <message>
        <source>The command-line program quillmarte-cli reads and changes the same vaults from scripts and terminals.</source>
        <translation>Das Kommandozeilenprogramm quillmarte-cli liest und ändert dieselben Tresore aus Skripten und Terminals.</translation>
    </message>
    <message>
        <source>The entry list</source>
        <translation>Die Eintragsliste</translation>
    </message>
    <message>
        <source>The entry list in the dark look</source>
        <translation>Die Eintragsliste in dunkler Darstellung</translation>
    </message>
    <message>
        <source>Editing an entry</source>
        <translation>Einen Eintrag bearbeiten</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>About Quillmarte</source>
        <translation>Über Quillmarte</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:10pt;&quot;&gt;Quillmarte&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:10pt;&quot;&gt;Quillmarte&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Quillmarte logo</source>
        <translation>Quillmarte-Logo</translation>
    </message>
    <message>
        <source>Licences</source>
        <translation>Lizenzen</translation>
    </message>
</context>
<context>
    <name>DialogDuplicates</name>
    <message>
        <source>Duplicate Passwords</source>
        <translation>Doppelte Passwörter</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Entries sharing a password</source>
        <translation>Einträge mit gleichem Passwort</translation>
    </message>
    <message>
        <source>Each row is a pair of entries with the same password; double-click an entry or press Enter on it to edit it</source>
        <translation>Jede Zeile ist ein Paar von Einträgen mit demselben Passwort; ein Doppelklick oder die Eingabetaste auf einem Eintrag öffnet ihn zum Bearbeiten</translation>
    </message>
</context>
<context>
    <name>DialogForeignImport</name>
    <message>
        <source>Import from Another Manager</source>
        <translation>Aus anderem Manager importieren</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>Datei:</translation>
    </message>
    <message>
        <source>&amp;Format:</source>
        <translation>&amp;Format:</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>The format the file is read in</source>
        <translation>Das Format, in dem die Datei gelesen wird</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>The password that opens the database; Enter reads it</source>
        <translation>Das Passwort, das die Datenbank öffnet; die Eingabetaste liest sie</translation>
    </message>
    <message>
        <source>&amp;Key file:</source>
        <translation>&amp;Schlüsseldatei:</translation>
    </message>
    <message>
        <source>Key file</source>
        <translation>Schlüsseldatei</translation>
    </message>
    <message>
        <source>The key file that opens the database, if it has one</source>
        <translation>Die Schlüsseldatei, die die Datenbank öffnet, falls sie eine hat</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Durchsuchen...</translation>
    </message>
    <message>
        <source>Choose key file</source>
        <translation>Schlüsseldatei wählen</translation>
    </message>
    <message>
        <source>&amp;Read</source>
        <translation>&amp;Lesen</translation>
    </message>
    <message>
        <source>Opens the database with the password and the key file</source>
        <translation>Öffnet die Datenbank mit dem Passwort und der Schlüsseldatei</translation>
    </message>
    <message>
        <source>What the import would do</source>
        <translation>Was der Import tun würde</translation>
    </message>
</context>
<context>
    <name>DialogFrame</name>
    <message>
        <source>Clear field</source>
        <translation>Feld leeren</translation>
    </message>
    <message>
        <source>Entry without a title</source>
        <translation>Eintrag ohne Titel</translation>
    </message>
</context>
<context>
    <name>DialogMasterPassword</name>
    <message>
        <source>Master Passphrase</source>
        <translation>Master-Passphrase</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-weight:700;&quot;&gt;This is the master passphrase to protect your data.&lt;br/&gt;It&apos;s not possible to recover the data without this.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-weight:700;&quot;&gt;Dies ist die Master-Passphrase, die Ihre Daten schützt.&lt;br/&gt;Ohne sie lassen sich die Daten nicht wiederherstellen.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Profile: </source>
        <translation>Profil: </translation>
    </message>
    <message>
        <source>Passphrase: </source>
        <translation>Passphrase: </translation>
    </message>
    <message>
        <source>Type master passphrase here</source>
        <translation>Master-Passphrase hier eingeben</translation>
    </message>
    <message>
        <source>Again:</source>
        <translation>Wiederholen:</translation>
    </message>
    <message>
        <source>Type master passphrase again</source>
        <translation>Master-Passphrase erneut eingeben</translation>
    </message>
    <message>
        <source>Keyboard...</source>
        <translation>Tastatur...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Quillmarte logo</source>
        <translation>Quillmarte-Logo</translation>
    </message>
    <message>
        <source>Passphrase again</source>
        <translation>Passphrase wiederholen</translation>
    </message>
    <message>
        <source>On-screen keyboard</source>
        <translation>Bildschirmtastatur</translation>
    </message>
    <message>
        <source>Opens the on-screen keyboard, which types into the passphrase field</source>
        <translation>Öffnet die Bildschirmtastatur, die in das Passphrase-Feld schreibt</translation>
    </message>
</context>
<context>
    <name>Duplicates</name>
    <message>
        <source>No duplicates found.</source>
        <translation>Keine doppelten Passwörter gefunden.</translation>
    </message>
    <message numerus="yes">
        <source>Same passwords reused %n time</source>
        <translation>
            <numerusform>Gleiche Passwörter %n-mal wiederverwendet</numerusform>
            <numerusform>Gleiche Passwörter %n-mal wiederverwendet</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Same passwords reused %n times</source>
        <translation>
            <numerusform>Gleiche Passwörter %n-mal wiederverwendet</numerusform>
            <numerusform>Gleiche Passwörter %n-mal wiederverwendet</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Entry</name>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>A custom field needs a name.</source>
        <translation>Ein eigenes Feld braucht einen Namen.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is the name of a built-in field.</source>
        <translation>„%1“ ist der Name eines eingebauten Feldes.</translation>
    </message>
    <message>
        <source>The entry already has a field named &quot;%1&quot;.</source>
        <translation>Der Eintrag hat bereits ein Feld namens „%1“.</translation>
    </message>
    <message>
        <source>The file is %1; an attachment may be at most %2.</source>
        <translation>Die Datei ist %1 groß; ein Anhang darf höchstens %2 groß sein.</translation>
    </message>
    <message>
        <source>With this file of %1 the attachments of the entry would be %2; they may be at most %3 together.</source>
        <translation>Mit dieser Datei von %1 wären die Anhänge des Eintrags %2 groß; zusammen dürfen sie höchstens %3 groß sein.</translation>
    </message>
</context>
<context>
    <name>EntryCount</name>
    <message numerus="yes">
        <source>%n entry</source>
        <translation>
            <numerusform>%n Eintrag</numerusform>
            <numerusform>%n Einträge</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries</source>
        <translation>
            <numerusform>%n Eintrag</numerusform>
            <numerusform>%n Einträge</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>EntrySearch</name>
    <message>
        <source>Searches the titles. Start a word with user:, url: or notes: to search that field, with tag: to search the tags, with field:NAME for entries that have the custom field NAME, or with field:NAME=TEXT to search its value (never a protected one); then every word must match.</source>
        <translation>Durchsucht die Titel. Beginnen Sie ein Wort mit user:, url: oder notes:, um dieses Feld zu durchsuchen, mit tag:, um die Schlagwörter zu durchsuchen, mit field:NAME für Einträge mit dem eigenen Feld NAME oder mit field:NAME=TEXT, um seinen Wert zu durchsuchen (nie einen geschützten); dann muss jedes Wort passen.</translation>
    </message>
</context>
<context>
    <name>FileReader</name>
    <message>
        <source>%1 cannot be opened: %2.</source>
        <translation>%1 kann nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>%1 is not a regular file.</source>
        <translation>%1 ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>%1 changed while it was read.</source>
        <translation>%1 hat sich beim Lesen geändert.</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2.</source>
        <translation>%1 kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>%1 is larger than %2.</source>
        <translation>%1 ist größer als %2.</translation>
    </message>
</context>
<context>
    <name>ForeignExport</name>
    <message>
        <source>KeePass XML</source>
        <translation>KeePass-XML</translation>
    </message>
    <message>
        <source>KeePassXC CSV</source>
        <translation>KeePassXC-CSV</translation>
    </message>
    <message>
        <source>Bitwarden JSON</source>
        <translation>Bitwarden-JSON</translation>
    </message>
</context>
<context>
    <name>ForeignImport</name>
    <message>
        <source>KeePass or KeePassXC database</source>
        <translation>KeePass- oder KeePassXC-Datenbank</translation>
    </message>
    <message>
        <source>KeePass XML</source>
        <translation>KeePass-XML</translation>
    </message>
    <message>
        <source>KeePassXC CSV</source>
        <translation>KeePassXC-CSV</translation>
    </message>
    <message>
        <source>Bitwarden JSON</source>
        <translation>Bitwarden-JSON</translation>
    </message>
    <message>
        <source>Bitwarden CSV</source>
        <translation>Bitwarden-CSV</translation>
    </message>
    <message>
        <source>1Password 1PUX</source>
        <translation>1Password-1PUX</translation>
    </message>
    <message>
        <source>1Password CSV</source>
        <translation>1Password-CSV</translation>
    </message>
    <message>
        <source>Chrome, Chromium, Edge or Brave CSV</source>
        <translation>CSV von Chrome, Chromium, Edge oder Brave</translation>
    </message>
    <message>
        <source>Firefox CSV</source>
        <translation>Firefox-CSV</translation>
    </message>
    <message>
        <source>Safari CSV</source>
        <translation>Safari-CSV</translation>
    </message>
    <message>
        <source>pass password store</source>
        <translation>pass-Passwortspeicher</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Die Datei ist leer.</translation>
    </message>
    <message>
        <source>Line %1 lacks the column &quot;%2&quot;.</source>
        <translation>Zeile %1 fehlt die Spalte „%2“.</translation>
    </message>
    <message>
        <source>Line %1 has %2 fields where the header has %3.</source>
        <translation>Zeile %1 hat %2 Felder, die Kopfzeile aber %3.</translation>
    </message>
    <message>
        <source>%n card or identity item</source>
        <translation>%n Karte oder Identität</translation>
    </message>
    <message>
        <source>%n card or identity items</source>
        <translation>%n Karten oder Identitäten</translation>
    </message>
    <message>
        <source>%n entry marked as archived (added as an ordinary entry)</source>
        <translation>%n als archiviert markierter Eintrag (als gewöhnlicher Eintrag hinzugefügt)</translation>
    </message>
    <message>
        <source>%n entries marked as archived (added as ordinary entries)</source>
        <translation>%n als archiviert markierte Einträge (als gewöhnliche Einträge hinzugefügt)</translation>
    </message>
    <message>
        <source>Unknown format</source>
        <translation>Unbekanntes Format</translation>
    </message>
    <message>
        <source>A pass store is a folder, not a file.</source>
        <translation>Ein pass-Speicher ist ein Ordner, keine Datei.</translation>
    </message>
    <message>
        <source>The format of the file is not known.</source>
        <translation>Das Format der Datei ist nicht bekannt.</translation>
    </message>
    <message>
        <source>%1 is a folder, not a file.</source>
        <translation>%1 ist ein Ordner, keine Datei.</translation>
    </message>
    <message>
        <source>%1 is not a folder.</source>
        <translation>%1 ist kein Ordner.</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Line %1 has more than %2 fields.</source>
        <translation>Zeile %1 hat mehr als %2 Felder.</translation>
    </message>
    <message>
        <source>Line %1: a quoted field is not closed.</source>
        <translation>Zeile %1: Ein Feld in Anführungszeichen wird nicht geschlossen.</translation>
    </message>
    <message>
        <source>Line %1: a quoted field is followed by more text.</source>
        <translation>Zeile %1: Auf ein Feld in Anführungszeichen folgt weiterer Text.</translation>
    </message>
    <message numerus="yes">
        <source>%n card</source>
        <translation>
            <numerusform>%n Karte</numerusform>
            <numerusform>%n Karten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n cards</source>
        <translation>
            <numerusform>%n Karte</numerusform>
            <numerusform>%n Karten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n identity</source>
        <translation>
            <numerusform>%n Identität</numerusform>
            <numerusform>%n Identitäten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n identities</source>
        <translation>
            <numerusform>%n Identität</numerusform>
            <numerusform>%n Identitäten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n passkey</source>
        <translation>
            <numerusform>%n Passkey</numerusform>
            <numerusform>%n Passkeys</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n passkeys</source>
        <translation>
            <numerusform>%n Passkey</numerusform>
            <numerusform>%n Passkeys</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n linked field</source>
        <translation>
            <numerusform>%n verknüpftes Feld</numerusform>
            <numerusform>%n verknüpfte Felder</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n linked fields</source>
        <translation>
            <numerusform>%n verknüpftes Feld</numerusform>
            <numerusform>%n verknüpfte Felder</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item of another kind</source>
        <translation>
            <numerusform>%n Element anderer Art</numerusform>
            <numerusform>%n Elemente anderer Art</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items of another kind</source>
        <translation>
            <numerusform>%n Element anderer Art</numerusform>
            <numerusform>%n Elemente anderer Art</numerusform>
        </translation>
    </message>
    <message>
        <source>Field</source>
        <translation>Feld</translation>
    </message>
    <message>
        <source>The Bitwarden export is not valid JSON: %1 at byte %2.</source>
        <translation>Der Bitwarden-Export ist kein gültiges JSON: %1 bei Byte %2.</translation>
    </message>
    <message>
        <source>This Bitwarden export is encrypted and cannot be read. In Bitwarden, export the vault again with the file format &quot;JSON&quot; (not &quot;JSON (Encrypted)&quot;).</source>
        <translation>Dieser Bitwarden-Export ist verschlüsselt und kann nicht gelesen werden. Exportieren Sie den Tresor in Bitwarden erneut mit dem Dateiformat „JSON“ (nicht „JSON (Verschlüsselt)“).</translation>
    </message>
    <message>
        <source>The file is not a Bitwarden JSON export: it has no list of &quot;items&quot;.</source>
        <translation>Die Datei ist kein Bitwarden-JSON-Export: Sie hat keine Liste „items“.</translation>
    </message>
    <message>
        <source>Item %1 of the Bitwarden export is not an object.</source>
        <translation>Element %1 des Bitwarden-Exports ist kein Objekt.</translation>
    </message>
    <message>
        <source>URL %1</source>
        <translation>URL %1</translation>
    </message>
    <message>
        <source>%n item in the trash</source>
        <translation>%n Element im Papierkorb</translation>
    </message>
    <message>
        <source>%n items in the trash</source>
        <translation>%n Element im Papierkorb</translation>
    </message>
    <message>
        <source>%n attachment too large to carry</source>
        <translation>%n Anhang zu groß zum Übernehmen</translation>
    </message>
    <message>
        <source>%n attachments too large to carry</source>
        <translation>%n Anhang zu groß zum Übernehmen</translation>
    </message>
    <message>
        <source>%n attachment missing from the archive</source>
        <translation>%n Anhang fehlt im Archiv</translation>
    </message>
    <message>
        <source>%n attachments missing from the archive</source>
        <translation>%n Anhang fehlt im Archiv</translation>
    </message>
    <message>
        <source>Member %1 of the 1PUX archive cannot be read: %2.</source>
        <translation>Teil %1 des 1PUX-Archivs kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; in the 1PUX archive is %2, more than the %3 that can be read.</source>
        <translation>„%1“ im 1PUX-Archiv ist %2 groß, mehr als die %3, die gelesen werden können.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; in the 1PUX archive cannot be read: %2.</source>
        <translation>„%1“ im 1PUX-Archiv kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; in the 1PUX archive does not hold the %2 its header declares.</source>
        <translation>„%1“ im 1PUX-Archiv enthält nicht die %2, die sein Kopf angibt.</translation>
    </message>
    <message>
        <source>The file is not a 1PUX export: it is not a zip archive (%1).</source>
        <translation>Die Datei ist kein 1PUX-Export: Sie ist kein ZIP-Archiv (%1).</translation>
    </message>
    <message>
        <source>The 1PUX archive has no &quot;%1&quot;.</source>
        <translation>Das 1PUX-Archiv hat kein „%1“.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; in the 1PUX archive is not valid JSON: %2 at byte %3.</source>
        <translation>„%1“ im 1PUX-Archiv ist kein gültiges JSON: %2 bei Byte %3.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; in the 1PUX archive has no list of &quot;accounts&quot;.</source>
        <translation>„%1“ im 1PUX-Archiv hat keine Liste „accounts“.</translation>
    </message>
    <message>
        <source>Account %1 of the 1PUX export has no list of &quot;vaults&quot;.</source>
        <translation>Konto %1 des 1PUX-Exports hat keine Liste „vaults“.</translation>
    </message>
    <message>
        <source>Vault %1 of account %2 of the 1PUX export has no list of &quot;items&quot;.</source>
        <translation>Tresor %1 von Konto %2 des 1PUX-Exports hat keine Liste „items“.</translation>
    </message>
    <message>
        <source>Item %1 of the vault &quot;%2&quot; in the 1PUX export is not an object.</source>
        <translation>Element %1 des Tresors „%2“ im 1PUX-Export ist kein Objekt.</translation>
    </message>
    <message>
        <source>The pass store %1 holds more than %2 files and folders.</source>
        <translation>Der pass-Speicher %1 enthält mehr als %2 Dateien und Ordner.</translation>
    </message>
    <message>
        <source>GnuPG cannot be used to read the pass store: %1.</source>
        <translation>GnuPG kann nicht zum Lesen des pass-Speichers verwendet werden: %1.</translation>
    </message>
    <message>
        <source>%1 in the pass store decrypts to more than the %2 that can be read.</source>
        <translation>%1 im pass-Speicher entschlüsselt zu mehr als den %2, die gelesen werden können.</translation>
    </message>
    <message>
        <source>%1 in the pass store cannot be decrypted: %2.</source>
        <translation>%1 im pass-Speicher kann nicht entschlüsselt werden: %2.</translation>
    </message>
    <message>
        <source>The KeePass database&apos;s header is damaged: field %1 is missing or not valid.</source>
        <translation>Der Kopf der KeePass-Datenbank ist beschädigt: Feld %1 fehlt oder ist ungültig.</translation>
    </message>
    <message>
        <source>The KeePass database is damaged: block %1 does not match its checksum.</source>
        <translation>Die KeePass-Datenbank ist beschädigt: Block %1 passt nicht zu seiner Prüfsumme.</translation>
    </message>
    <message>
        <source>The password or the key file is wrong. Databases protected by a hardware key (challenge-response) cannot be read.</source>
        <translation>Das Passwort oder die Schlüsseldatei ist falsch. Datenbanken, die mit einem Hardwareschlüssel (Challenge-Response) geschützt sind, können nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The KeePass database&apos;s encrypted content is damaged.</source>
        <translation>Der verschlüsselte Inhalt der KeePass-Datenbank ist beschädigt.</translation>
    </message>
    <message>
        <source>This is not a KeePass database.</source>
        <translation>Dies ist keine KeePass-Datenbank.</translation>
    </message>
    <message>
        <source>This is a KeePass 1 database, which cannot be read; KeePass 2 databases (KDBX 3.1 and 4) can.</source>
        <translation>Dies ist eine KeePass-1-Datenbank, die nicht gelesen werden kann; KeePass-2-Datenbanken (KDBX 3.1 und 4) können es.</translation>
    </message>
    <message>
        <source>This KeePass database has version %1.%2, which cannot be read; versions 3.1 and 4 can.</source>
        <translation>Diese KeePass-Datenbank hat die Version %1.%2, die nicht gelesen werden kann; die Versionen 3.1 und 4 können es.</translation>
    </message>
    <message>
        <source>The KeePass database is truncated: it ends inside its header.</source>
        <translation>Die KeePass-Datenbank ist abgeschnitten: Sie endet in ihrem Kopf.</translation>
    </message>
    <message>
        <source>The KeePass database is truncated or damaged: header field %1 declares %2 bytes, but only %3 follow.</source>
        <translation>Die KeePass-Datenbank ist abgeschnitten oder beschädigt: Kopffeld %1 gibt %2 Bytes an, es folgen aber nur %3.</translation>
    </message>
    <message>
        <source>The KeePass database is encrypted with a cipher that cannot be read.</source>
        <translation>Die KeePass-Datenbank ist mit einem Verfahren verschlüsselt, das nicht gelesen werden kann.</translation>
    </message>
    <message>
        <source>The key file %1 is not a valid key file.</source>
        <translation>Die Schlüsseldatei %1 ist keine gültige Schlüsseldatei.</translation>
    </message>
    <message>
        <source>The key file %1 is damaged: its hash does not match its key.</source>
        <translation>Die Schlüsseldatei %1 ist beschädigt: Ihr Hash passt nicht zu ihrem Schlüssel.</translation>
    </message>
    <message>
        <source>The KeePass database&apos;s key derivation asks for %1 rounds, more than %2.</source>
        <translation>Die Schlüsselableitung der KeePass-Datenbank verlangt %1 Runden, mehr als %2.</translation>
    </message>
    <message>
        <source>The KeePass database&apos;s key derivation parameters are not valid.</source>
        <translation>Die Parameter der Schlüsselableitung der KeePass-Datenbank sind ungültig.</translation>
    </message>
    <message>
        <source>The KeePass database&apos;s key derivation asks for %1 of memory, more than %2.</source>
        <translation>Die Schlüsselableitung der KeePass-Datenbank verlangt %1 Speicher, mehr als %2.</translation>
    </message>
    <message>
        <source>The KeePass database uses a key derivation that cannot be read.</source>
        <translation>Die KeePass-Datenbank verwendet eine Schlüsselableitung, die nicht gelesen werden kann.</translation>
    </message>
    <message>
        <source>The KeePass database&apos;s key cannot be derived.</source>
        <translation>Der Schlüssel der KeePass-Datenbank kann nicht abgeleitet werden.</translation>
    </message>
    <message>
        <source>The KeePass database&apos;s content is damaged and cannot be unpacked.</source>
        <translation>Der Inhalt der KeePass-Datenbank ist beschädigt und kann nicht entpackt werden.</translation>
    </message>
    <message>
        <source>The KeePass database&apos;s content is larger than %1 once unpacked.</source>
        <translation>Der Inhalt der KeePass-Datenbank ist entpackt größer als %1.</translation>
    </message>
    <message>
        <source>The KeePass database protects its values with a cipher that cannot be read.</source>
        <translation>Die KeePass-Datenbank schützt ihre Werte mit einem Verfahren, das nicht gelesen werden kann.</translation>
    </message>
    <message>
        <source>The KeePass database is truncated: it ends inside block %1.</source>
        <translation>Die KeePass-Datenbank ist abgeschnitten: Sie endet in Block %1.</translation>
    </message>
    <message>
        <source>The KeePass database is truncated or damaged: block %1 declares %2 bytes, but only %3 follow.</source>
        <translation>Die KeePass-Datenbank ist abgeschnitten oder beschädigt: Block %1 gibt %2 Bytes an, es folgen aber nur %3.</translation>
    </message>
    <message>
        <source>The KeePass database is truncated: its encrypted content ends early.</source>
        <translation>Die KeePass-Datenbank ist abgeschnitten: Ihr verschlüsselter Inhalt endet zu früh.</translation>
    </message>
    <message>
        <source>The KeePass database&apos;s inner header is damaged.</source>
        <translation>Der innere Kopf der KeePass-Datenbank ist beschädigt.</translation>
    </message>
    <message>
        <source>The KeePass database&apos;s header is damaged: it does not match its checksum.</source>
        <translation>Der Kopf der KeePass-Datenbank ist beschädigt: Er passt nicht zu seiner Prüfsumme.</translation>
    </message>
    <message numerus="yes">
        <source>%n entry in the recycle bin (left out)</source>
        <translation>
            <numerusform>%n Eintrag im Papierkorb (ausgelassen)</numerusform>
            <numerusform>%n Einträge im Papierkorb (ausgelassen)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries in the recycle bin (left out)</source>
        <translation>
            <numerusform>%n Eintrag im Papierkorb (ausgelassen)</numerusform>
            <numerusform>%n Einträge im Papierkorb (ausgelassen)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n attachment too large (left out)</source>
        <translation>
            <numerusform>%n Anhang zu groß (ausgelassen)</numerusform>
            <numerusform>%n Anhänge zu groß (ausgelassen)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n attachments too large (left out)</source>
        <translation>
            <numerusform>%n Anhang zu groß (ausgelassen)</numerusform>
            <numerusform>%n Anhänge zu groß (ausgelassen)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n attachment whose file the export lacks</source>
        <translation>
            <numerusform>%n Anhang, dessen Datei im Export fehlt</numerusform>
            <numerusform>%n Anhänge, deren Dateien im Export fehlen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n attachments whose files the export lacks</source>
        <translation>
            <numerusform>%n Anhang, dessen Datei im Export fehlt</numerusform>
            <numerusform>%n Anhänge, deren Dateien im Export fehlen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n custom icon</source>
        <translation>
            <numerusform>%n eigenes Symbol</numerusform>
            <numerusform>%n eigene Symbole</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n custom icons</source>
        <translation>
            <numerusform>%n eigenes Symbol</numerusform>
            <numerusform>%n eigene Symbole</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>auto-type settings of %n entry</source>
        <translation>
            <numerusform>Auto-Type-Einstellungen von %n Eintrag</numerusform>
            <numerusform>Auto-Type-Einstellungen von %n Einträgen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>auto-type settings of %n entries</source>
        <translation>
            <numerusform>Auto-Type-Einstellungen von %n Eintrag</numerusform>
            <numerusform>Auto-Type-Einstellungen von %n Einträgen</numerusform>
        </translation>
    </message>
    <message>
        <source>Line %1: the value is protected, but the file holds no key to read it.</source>
        <translation>Zeile %1: Der Wert ist geschützt, aber die Datei enthält keinen Schlüssel, um ihn zu lesen.</translation>
    </message>
    <message>
        <source>Line %1: the protected value is not valid base64.</source>
        <translation>Zeile %1: Der geschützte Wert ist kein gültiges Base64.</translation>
    </message>
    <message>
        <source>The file is not a KeePass XML document: its root element is &lt;%1&gt;, not &lt;KeePassFile&gt;.</source>
        <translation>Die Datei ist kein KeePass-XML-Dokument: Ihr Wurzelelement ist &lt;%1&gt;, nicht &lt;KeePassFile&gt;.</translation>
    </message>
    <message>
        <source>The file is not a KeePass XML document: it has no &lt;KeePassFile&gt; element.</source>
        <translation>Die Datei ist kein KeePass-XML-Dokument: Sie hat kein Element &lt;KeePassFile&gt;.</translation>
    </message>
    <message>
        <source>The KeePass XML is malformed at line %1: %2</source>
        <translation>Das KeePass-XML ist in Zeile %1 fehlerhaft: %2</translation>
    </message>
    <message>
        <source>Line %1: the attachment file %2 is not valid base64.</source>
        <translation>Zeile %1: Die Anhangdatei %2 ist kein gültiges Base64.</translation>
    </message>
    <message>
        <source>Line %1: the groups are nested more than %2 deep.</source>
        <translation>Zeile %1: Die Gruppen sind tiefer als %2 Ebenen verschachtelt.</translation>
    </message>
    <message>
        <source>Line %1: the group path is longer than %2 characters.</source>
        <translation>Zeile %1: Der Gruppenpfad ist länger als %2 Zeichen.</translation>
    </message>
    <message>
        <source>Line %1: the attachment is not valid base64.</source>
        <translation>Zeile %1: Der Anhang ist kein gültiges Base64.</translation>
    </message>
    <message>
        <source>Line %1: the attachment is not valid gzip data.</source>
        <translation>Zeile %1: Der Anhang besteht nicht aus gültigen gzip-Daten.</translation>
    </message>
    <message>
        <source>Line %1: the attachment &quot;%2&quot; refers to file %3, which is not in the file.</source>
        <translation>Zeile %1: Der Anhang „%2“ verweist auf Datei %3, die nicht in der Datei ist.</translation>
    </message>
    <message>
        <source>Line %1: the attachment file %2 is not valid gzip data.</source>
        <translation>Zeile %1: Die Anhangdatei %2 besteht nicht aus gültigen gzip-Daten.</translation>
    </message>
    <message>
        <source>Line %1: the entries come to more than a vault can hold (%2).</source>
        <translation>Zeile %1: Die Einträge ergeben mehr, als ein Tresor fassen kann (%2).</translation>
    </message>
    <message>
        <source>Line %1: the file declares a document type (&lt;!DOCTYPE&gt;), which a KeePass XML document never has.</source>
        <translation>Zeile %1: Die Datei erklärt einen Dokumenttyp (&lt;!DOCTYPE&gt;), den ein KeePass-XML-Dokument nie hat.</translation>
    </message>
    <message>
        <source>The KeePass XML is written in the encoding %1, which cannot be read.</source>
        <translation>Das KeePass-XML ist in der Kodierung %1 geschrieben, die nicht gelesen werden kann.</translation>
    </message>
</context>
<context>
    <name>ForeignImport::ItemReader</name>
    <message>
        <source>URL %1</source>
        <translation>URL %1</translation>
    </message>
</context>
<context>
    <name>ForeignImportDialog</name>
    <message numerus="yes">
        <source>%n entry to add</source>
        <translation>
            <numerusform>%n Eintrag hinzuzufügen</numerusform>
            <numerusform>%n Einträge hinzuzufügen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries to add</source>
        <translation>
            <numerusform>%n Eintrag hinzuzufügen</numerusform>
            <numerusform>%n Einträge hinzuzufügen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n identical entry skipped</source>
        <translation>
            <numerusform>%n gleicher Eintrag übersprungen</numerusform>
            <numerusform>%n gleiche Einträge übersprungen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n identical entries skipped</source>
        <translation>
            <numerusform>%n gleicher Eintrag übersprungen</numerusform>
            <numerusform>%n gleiche Einträge übersprungen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of them gets a new ID: the vault has another entry with its ID.</source>
        <translation>
            <numerusform>%n davon erhält eine neue ID: Der Tresor hat einen anderen Eintrag mit ihrer ID.</numerusform>
            <numerusform>%n davon erhalten neue IDs: Der Tresor hat andere Einträge mit ihren IDs.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of them get new IDs: the vault has other entries with their IDs.</source>
        <translation>
            <numerusform>%n davon erhält eine neue ID: Der Tresor hat einen anderen Eintrag mit ihrer ID.</numerusform>
            <numerusform>%n davon erhalten neue IDs: Der Tresor hat andere Einträge mit ihren IDs.</numerusform>
        </translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Formats</source>
        <translation>Formate</translation>
    </message>
    <message>
        <source>The format of this file is not known. Choose the manager it comes from.</source>
        <translation>Das Format dieser Datei ist nicht bekannt. Wählen Sie den Manager, aus dem sie stammt.</translation>
    </message>
    <message>
        <source>Enter the password or choose the key file, then press Read.</source>
        <translation>Geben Sie das Passwort ein oder wählen Sie die Schlüsseldatei, dann drücken Sie Lesen.</translation>
    </message>
    <message>
        <source>Not imported: %1</source>
        <translation>Nicht importiert: %1</translation>
    </message>
    <message>
        <source>Choose Key File</source>
        <translation>Schlüsseldatei wählen</translation>
    </message>
</context>
<context>
    <name>GeneratorOptionsDialog</name>
    <message>
        <source>Password Options</source>
        <translation>Passwortoptionen</translation>
    </message>
    <message>
        <source>Random characters</source>
        <translation>Zufällige Zeichen</translation>
    </message>
    <message>
        <source>Length:</source>
        <translation>Länge:</translation>
    </message>
    <message>
        <source>Upper case (A-Z)</source>
        <translation>Großbuchstaben (A-Z)</translation>
    </message>
    <message>
        <source>Lower case (a-z)</source>
        <translation>Kleinbuchstaben (a-z)</translation>
    </message>
    <message>
        <source>Digits (0-9)</source>
        <translation>Ziffern (0-9)</translation>
    </message>
    <message>
        <source>Symbols (?)(/%#!=)</source>
        <translation>Sonderzeichen (?)(/%#!=)</translation>
    </message>
    <message>
        <source>Exclude look-alikes (0 O o 1 l I |)</source>
        <translation>Verwechselbare Zeichen auslassen (0 O o 1 l I |)</translation>
    </message>
    <message>
        <source>At least one of each chosen kind</source>
        <translation>Mindestens eines jeder gewählten Art</translation>
    </message>
    <message>
        <source>Passphrase of words</source>
        <translation>Passphrase aus Wörtern</translation>
    </message>
    <message>
        <source>Words:</source>
        <translation>Wörter:</translation>
    </message>
    <message>
        <source>Separator:</source>
        <translation>Trennzeichen:</translation>
    </message>
</context>
<context>
    <name>JsonExchange</name>
    <message>
        <source>The file holds no entries to import.</source>
        <translation>Die Datei enthält keine Einträge zum Importieren.</translation>
    </message>
</context>
<context>
    <name>MasterPasswordDialog</name>
    <message>
        <source>Profiles</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Type the current master passphrase</source>
        <translation>Geben Sie die aktuelle Master-Passphrase ein</translation>
    </message>
    <message>
        <source>This is not the current master passphrase.</source>
        <translation>Das ist nicht die aktuelle Master-Passphrase.</translation>
    </message>
</context>
<context>
    <name>PasswordGenerator</name>
    <message>
        <source>The length must be from 1 to %1.</source>
        <translation>Die Länge muss zwischen 1 und %1 liegen.</translation>
    </message>
    <message>
        <source>Failure generating random bytes. Abort.</source>
        <translation>Fehler beim Erzeugen von Zufallsbytes. Abbruch.</translation>
    </message>
    <message>
        <source>Choose at least one kind of character.</source>
        <translation>Wählen Sie mindestens eine Zeichenart.</translation>
    </message>
    <message>
        <source>The length must be at least the number of kinds of character chosen.</source>
        <translation>Die Länge muss mindestens der Anzahl der gewählten Zeichenarten entsprechen.</translation>
    </message>
    <message>
        <source>The number of words must be from 1 to %1.</source>
        <translation>Die Anzahl der Wörter muss zwischen 1 und %1 liegen.</translation>
    </message>
    <message>
        <source>There is no word list to draw words from.</source>
        <translation>Es gibt keine Wortliste, aus der Wörter gezogen werden können.</translation>
    </message>
</context>
<context>
    <name>PasswordStrength</name>
    <message>
        <source>This passphrase is weak: about %1 bits. Use it anyway?</source>
        <translation>Diese Passphrase ist schwach: etwa %1 Bit. Trotzdem verwenden?</translation>
    </message>
</context>
<context>
    <name>PreferencesDialog</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Data Location:</source>
        <translation>Datenordner:</translation>
    </message>
    <message>
        <source>Password Length:</source>
        <translation>Passwortlänge:</translation>
    </message>
    <message>
        <source>Lock Interval (minutes): </source>
        <translation>Sperren nach (Minuten): </translation>
    </message>
    <message>
        <source>Clear clipboard after (seconds):</source>
        <translation>Zwischenablage leeren nach (Sekunden):</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>SSH Synchronization</source>
        <translation>SSH-Synchronisierung</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Only public key authentication is supported. Key will be&lt;br/&gt;automatically searched and matched with the server&lt;br/&gt;from the default ssh location on this machine.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Nur die Anmeldung mit öffentlichem Schlüssel wird unterstützt. Der Schlüssel wird am SSH-Standardort dieses Rechners gesucht und mit dem Server abgeglichen.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Benutzer:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Server: </source>
        <translation>Server: </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Choose Folder</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>Unable to create path %1.
 Abort.</source>
        <translation>Der Pfad %1 kann nicht angelegt werden.
 Abbruch.</translation>
    </message>
    <message>
        <source>Choose data location</source>
        <translation>Datenordner wählen</translation>
    </message>
    <message>
        <source>Opens a folder chooser for the data location</source>
        <translation>Öffnet eine Ordnerauswahl für den Datenordner</translation>
    </message>
    <message>
        <source>Browser integration</source>
        <translation>Browser-Integration</translation>
    </message>
    <message>
        <source>Fill logins in Firefox or Chromium with the KeePassXC-Browser extension.</source>
        <translation>Anmeldedaten in Firefox oder Chromium mit der Erweiterung KeePassXC-Browser ausfüllen.</translation>
    </message>
    <message>
        <source>The browser is set to use %1 for this extension. Let Quillmarte serve it instead?</source>
        <translation>Der Browser ist so eingestellt, dass er für diese Erweiterung %1 verwendet. Soll stattdessen Quillmarte sie bedienen?</translation>
    </message>
    <message>
        <source>Browser integration could not be turned on.</source>
        <translation>Die Browser-Integration konnte nicht eingeschaltet werden.</translation>
    </message>
</context>
<context>
    <name>QrCodeDialog</name>
    <message>
        <source>QR Code</source>
        <translation>QR-Code</translation>
    </message>
    <message>
        <source>The one-time code is too long for a QR code.</source>
        <translation>Der Einmalcode ist für einen QR-Code zu lang.</translation>
    </message>
    <message>
        <source>QR code for the one-time code</source>
        <translation>QR-Code für den Einmalcode</translation>
    </message>
    <message>
        <source>Scan it with the authenticator app of a phone</source>
        <translation>Mit der Authenticator-App eines Telefons scannen</translation>
    </message>
</context>
<context>
    <name>Quillmarte</name>
    <message>
        <source>No browser could be started to open this address:
%1</source>
        <translation>Es konnte kein Browser gestartet werden, um diese Adresse zu öffnen:
%1</translation>
    </message>
    <message>
        <source>This will delete &quot;%1&quot;.</source>
        <translation>Dies löscht „%1“.</translation>
    </message>
    <message>
        <source>Do you want to continue?</source>
        <translation>Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>Password copied</source>
        <translation>Passwort kopiert</translation>
    </message>
    <message>
        <source>Username copied</source>
        <translation>Benutzername kopiert</translation>
    </message>
    <message>
        <source>TOTP copied (valid %1 s)</source>
        <translation>TOTP kopiert (gültig %1 s)</translation>
    </message>
    <message>
        <source>The entry has no URL set. Edit the entry to add one.</source>
        <translation>Für den Eintrag ist keine URL gesetzt. Bearbeiten Sie den Eintrag, um eine hinzuzufügen.</translation>
    </message>
    <message>
        <source>User: %1</source>
        <translation>Benutzer: %1</translation>
    </message>
    <message>
        <source>URL: %1</source>
        <translation>URL: %1</translation>
    </message>
    <message>
        <source>Json Files (*.json)</source>
        <translation>JSON-Dateien (*.json)</translation>
    </message>
    <message>
        <source>All entries are exported as plain text.</source>
        <translation>Alle Einträge werden als Klartext exportiert.</translation>
    </message>
    <message>
        <source>Export Entries</source>
        <translation>Einträge exportieren</translation>
    </message>
    <message>
        <source>Entries exported.</source>
        <translation>Einträge exportiert.</translation>
    </message>
    <message>
        <source>This will overwrite existing entries.</source>
        <translation>Dies überschreibt die vorhandenen Einträge.</translation>
    </message>
    <message>
        <source>Import Entries</source>
        <translation>Einträge importieren</translation>
    </message>
    <message>
        <source>Imported %1</source>
        <translation>%1 importiert</translation>
    </message>
    <message>
        <source>Unable to create path %1.</source>
        <translation>Der Pfad %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Found remote profile, but unable to decrypt it.</source>
        <translation>Ein entferntes Profil wurde gefunden, kann aber nicht entschlüsselt werden.</translation>
    </message>
    <message>
        <source>Try changing the master password for this profile to match the remote one and try enabling SSH again.</source>
        <translation>Ändern Sie die Master-Passphrase dieses Profils auf die des entfernten Profils und aktivieren Sie SSH dann erneut.</translation>
    </message>
    <message>
        <source>New vault in %1</source>
        <translation>Neuer Tresor in %1</translation>
    </message>
    <message>
        <source>Type to search</source>
        <translation>Tippen zum Suchen</translation>
    </message>
    <message>
        <source>Encryption failed.
Do you have permission to write into the data location:
%1 ?</source>
        <translation>Verschlüsselung fehlgeschlagen.
Haben Sie Schreibrechte im Datenordner:
%1 ?</translation>
    </message>
    <message>
        <source>Unable to create path %1.
 Abort.</source>
        <translation>Der Pfad %1 kann nicht angelegt werden.
 Abbruch.</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Merged changes from another copy of the vault</source>
        <translation>Änderungen aus einer anderen Kopie des Tresors übernommen</translation>
    </message>
    <message>
        <source>The vault file had been replaced by a copy that does not open with this passphrase. That copy was kept at:
%1</source>
        <translation>Die Tresordatei war durch eine Kopie ersetzt worden, die sich mit dieser Passphrase nicht öffnen lässt. Diese Kopie wurde aufbewahrt unter:
%1</translation>
    </message>
    <message>
        <source>Quit anyway and lose the changes that are not saved?</source>
        <translation>Trotzdem beenden und die nicht gespeicherten Änderungen verlieren?</translation>
    </message>
    <message>
        <source>New entry</source>
        <translation>Neuer Eintrag</translation>
    </message>
    <message>
        <source>Opens the editor for a new entry</source>
        <translation>Öffnet den Editor für einen neuen Eintrag</translation>
    </message>
    <message>
        <source>Edit entry</source>
        <translation>Eintrag bearbeiten</translation>
    </message>
    <message>
        <source>Opens the selected entry in the editor</source>
        <translation>Öffnet den ausgewählten Eintrag im Editor</translation>
    </message>
    <message>
        <source>Clone entry</source>
        <translation>Eintrag duplizieren</translation>
    </message>
    <message>
        <source>Adds a copy of the selected entry</source>
        <translation>Fügt eine Kopie des ausgewählten Eintrags hinzu</translation>
    </message>
    <message>
        <source>Delete entry</source>
        <translation>Eintrag löschen</translation>
    </message>
    <message>
        <source>Deletes the selected entry after asking</source>
        <translation>Löscht den ausgewählten Eintrag nach Rückfrage</translation>
    </message>
    <message>
        <source>Copy password</source>
        <translation>Passwort kopieren</translation>
    </message>
    <message>
        <source>Copies the password of the selected entry to the clipboard</source>
        <translation>Kopiert das Passwort des ausgewählten Eintrags in die Zwischenablage</translation>
    </message>
    <message>
        <source>Copy username</source>
        <translation>Benutzernamen kopieren</translation>
    </message>
    <message>
        <source>Copies the username of the selected entry to the clipboard</source>
        <translation>Kopiert den Benutzernamen des ausgewählten Eintrags in die Zwischenablage</translation>
    </message>
    <message>
        <source>Encrypt and lock</source>
        <translation>Verschlüsseln und sperren</translation>
    </message>
    <message>
        <source>Saves the entries, locks the vault and minimises the window</source>
        <translation>Speichert die Einträge, sperrt den Tresor und minimiert das Fenster</translation>
    </message>
    <message>
        <source>More tool bar buttons</source>
        <translation>Weitere Schaltflächen der Werkzeugleiste</translation>
    </message>
    <message>
        <source>Enter the passphrase the server&apos;s copy was saved under to merge it, or replace the server&apos;s copy with this vault (it is kept aside on the server).</source>
        <translation>Geben Sie die Passphrase ein, unter der die Kopie auf dem Server gespeichert wurde, um sie zusammenzuführen, oder ersetzen Sie die Kopie auf dem Server durch diesen Tresor (sie wird auf dem Server beiseitegelegt).</translation>
    </message>
    <message>
        <source>Enter Its Passphrase...</source>
        <translation>Ihre Passphrase eingeben...</translation>
    </message>
    <message>
        <source>Replace the Server&apos;s Copy</source>
        <translation>Kopie auf dem Server ersetzen</translation>
    </message>
    <message>
        <source>The server&apos;s copy was replaced by this vault</source>
        <translation>Die Kopie auf dem Server wurde durch diesen Tresor ersetzt</translation>
    </message>
    <message>
        <source>Passphrase of the server&apos;s copy:</source>
        <translation>Passphrase der Kopie auf dem Server:</translation>
    </message>
    <message>
        <source>Changes to &quot;%1&quot; were not saved: the vault locked while they were incomplete.</source>
        <translation>Änderungen an „%1“ wurden nicht gespeichert: Der Tresor wurde gesperrt, während sie unvollständig waren.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has no one-time code</source>
        <translation>„%1“ hat keinen Einmalcode</translation>
    </message>
    <message>
        <source>The one-time code of &quot;%1&quot; cannot be read</source>
        <translation>Der Einmalcode von „%1“ kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Imported %1 in place of %2; the vault before the import was kept at %3.</source>
        <translation>%1 statt %2 importiert; der Tresor vor dem Import wurde unter %3 aufbewahrt.</translation>
    </message>
    <message>
        <source>Tags: %1</source>
        <translation>Schlagwörter: %1</translation>
    </message>
    <message>
        <source>Open Another Manager&apos;s Export</source>
        <translation>Export eines anderen Managers öffnen</translation>
    </message>
    <message>
        <source>Import This &amp;Folder</source>
        <translation>Diesen &amp;Ordner importieren</translation>
    </message>
    <message>
        <source>Imports the folder shown, a pass store</source>
        <translation>Importiert den gezeigten Ordner, einen pass-Speicher</translation>
    </message>
    <message>
        <source>XML Files (*.xml)</source>
        <translation>XML-Dateien (*.xml)</translation>
    </message>
    <message>
        <source>CSV Files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Added %1.</source>
        <translation>%1 hinzugefügt.</translation>
    </message>
    <message>
        <source>Export to Another Manager</source>
        <translation>In anderen Manager exportieren</translation>
    </message>
    <message>
        <source>&amp;Format:</source>
        <translation>&amp;Format:</translation>
    </message>
    <message>
        <source>The entries could not be exported to %1: %2</source>
        <translation>Die Einträge konnten nicht nach %1 exportiert werden: %2</translation>
    </message>
    <message>
        <source>Browsers cannot be served: %1</source>
        <translation>Browser können nicht bedient werden: %1</translation>
    </message>
    <message numerus="yes">
        <source>%1 asks for the logins of %n entries.</source>
        <translation>
            <numerusform>%1 fragt nach den Anmeldedaten von %n Eintrag.</numerusform>
            <numerusform>%1 fragt nach den Anmeldedaten von %n Einträgen.</numerusform>
        </translation>
    </message>
    <message>
        <source>Save the login for %1 from the browser?</source>
        <translation>Die Anmeldedaten für %1 aus dem Browser speichern?</translation>
    </message>
    <message>
        <source>Update the entry %1 with the login from the browser?</source>
        <translation>Den Eintrag %1 mit den Anmeldedaten aus dem Browser aktualisieren?</translation>
    </message>
    <message>
        <source>&amp;Remember for this site</source>
        <translation>Für diese Seite &amp;merken</translation>
    </message>
    <message>
        <source>&amp;Allow</source>
        <translation>&amp;Erlauben</translation>
    </message>
    <message>
        <source>&amp;Deny</source>
        <translation>&amp;Ablehnen</translation>
    </message>
    <message numerus="yes">
        <source>%1 asks for the login of %n entry.</source>
        <translation>
            <numerusform>%1 fragt nach den Anmeldedaten von %n Eintrag.</numerusform>
            <numerusform>%1 fragt nach den Anmeldedaten von %n Einträgen.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>QuillmarteClass</name>
    <message>
        <source>Quillmarte</source>
        <translation>Quillmarte</translation>
    </message>
    <message>
        <source>Create new entry</source>
        <translation>Neuen Eintrag anlegen</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>Encrypt all data</source>
        <translation>Alle Daten verschlüsseln</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Delete an entry</source>
        <translation>Einen Eintrag löschen</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>Copy password</source>
        <translation>Passwort kopieren</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation>Ctrl+C</translation>
    </message>
    <message>
        <source>Copy username</source>
        <translation>Benutzernamen kopieren</translation>
    </message>
    <message>
        <source>Ctrl+U</source>
        <translation>Ctrl+U</translation>
    </message>
    <message>
        <source>Copy the one-time code</source>
        <translation>Den Einmalcode kopieren</translation>
    </message>
    <message>
        <source>Ctrl+T</source>
        <translation>Ctrl+T</translation>
    </message>
    <message>
        <source>Ctrl+B</source>
        <translation>Ctrl+B</translation>
    </message>
    <message>
        <source>Edit entry</source>
        <translation>Eintrag bearbeiten</translation>
    </message>
    <message>
        <source>Clone entry</source>
        <translation>Eintrag duplizieren</translation>
    </message>
    <message>
        <source>Find duplicate passwords</source>
        <translation>Doppelte Passwörter suchen</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>Search entries</source>
        <translation>Einträge durchsuchen</translation>
    </message>
    <message>
        <source>Entries</source>
        <translation>Einträge</translation>
    </message>
    <message>
        <source>Username and URL of the selected entry</source>
        <translation>Benutzername und URL des ausgewählten Eintrags</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Profiles</source>
        <translation>&amp;Profile</translation>
    </message>
    <message>
        <source>&amp;Entry</source>
        <translation>&amp;Eintrag</translation>
    </message>
    <message>
        <source>P&amp;rotection</source>
        <translation>&amp;Schutz</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;New...</source>
        <translation>&amp;Neu...</translation>
    </message>
    <message>
        <source>&amp;Encrypt</source>
        <translation>&amp;Verschlüsseln</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Copy &amp;Password</source>
        <translation>&amp;Passwort kopieren</translation>
    </message>
    <message>
        <source>Copy &amp;Username</source>
        <translation>Benutzernamen &amp;kopieren</translation>
    </message>
    <message>
        <source>Copy &amp;TOTP</source>
        <translation>&amp;TOTP kopieren</translation>
    </message>
    <message>
        <source>&amp;Preferences...</source>
        <translation>Ei&amp;nstellungen...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Export As Json...</source>
        <translation>Als JSON &amp;exportieren...</translation>
    </message>
    <message>
        <source>Open in &amp;Browser</source>
        <translation>Im Browser ö&amp;ffnen</translation>
    </message>
    <message>
        <source>&amp;Change Master Passphrase...</source>
        <translation>Master-Passphrase &amp;ändern...</translation>
    </message>
    <message>
        <source>&amp;Edit...</source>
        <translation>&amp;Bearbeiten...</translation>
    </message>
    <message>
        <source>&amp;Clone</source>
        <translation>&amp;Duplizieren</translation>
    </message>
    <message>
        <source>&amp;Import From Json...</source>
        <translation>Aus JSON &amp;importieren...</translation>
    </message>
    <message>
        <source>&amp;Find Duplicates...</source>
        <translation>Doppelte &amp;suchen...</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>&amp;Homepage...</source>
        <translation>&amp;Homepage...</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Schlagwörter</translation>
    </message>
    <message>
        <source>Shows only the entries with the chosen tag (Alt+T)</source>
        <translation>Zeigt nur die Einträge mit dem gewählten Schlagwort (Alt+T)</translation>
    </message>
    <message>
        <source>Import from &amp;Another Manager...</source>
        <translation>Aus &amp;anderem Manager importieren...</translation>
    </message>
    <message>
        <source>Adds the entries of another password manager&apos;s export</source>
        <translation>Fügt die Einträge aus dem Export eines anderen Passwortmanagers hinzu</translation>
    </message>
    <message>
        <source>Export to Another &amp;Manager...</source>
        <translation>In anderen &amp;Manager exportieren...</translation>
    </message>
    <message>
        <source>Writes every entry in a format another password manager imports</source>
        <translation>Schreibt alle Einträge in einem Format, das ein anderer Passwortmanager importiert</translation>
    </message>
</context>
<context>
    <name>ServerSync</name>
    <message>
        <source>Please wait...Syncing...</source>
        <translation>Bitte warten... Synchronisiere...</translation>
    </message>
    <message>
        <source>Sync Ready</source>
        <translation>Synchronisierung bereit</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>SshSync</name>
    <message>
        <source>SSH connection failed, check preferences?</source>
        <translation>SSH-Verbindung fehlgeschlagen, Einstellungen prüfen?</translation>
    </message>
    <message>
        <source>SFTP initialization failed.</source>
        <translation>SFTP-Initialisierung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>SSH authentication failed</source>
        <translation>SSH-Anmeldung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Host key for server changed. For security reasons,
 connection will be stopped.</source>
        <translation>Der Host-Schlüssel des Servers hat sich geändert. Aus Sicherheitsgründen
 wird die Verbindung beendet.</translation>
    </message>
    <message>
        <source>The host key for this server was not found but an othertype of key exists.
 An attacker might change the default server key to confuse your client into thinking the key does not exist. Aborting.</source>
        <translation>Der Host-Schlüssel dieses Servers wurde nicht gefunden, aber ein Schlüssel anderen Typs ist vorhanden.
 Ein Angreifer könnte den Standardschlüssel des Servers ändern, damit Ihr Client glaubt, der Schlüssel existiere nicht. Abbruch.</translation>
    </message>
    <message>
        <source>Error while reading remote file.</source>
        <translation>Fehler beim Lesen der entfernten Datei.</translation>
    </message>
    <message>
        <source>Unable to open remote file: %1</source>
        <translation>Die entfernte Datei kann nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>Unable to open file: %1</source>
        <translation>Die Datei kann nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>Error writing to %1.</source>
        <translation>Fehler beim Schreiben nach %1.</translation>
    </message>
    <message>
        <source>Unable to keep a backup of %1.</source>
        <translation>Von %1 kann keine Sicherung aufbewahrt werden.</translation>
    </message>
    <message>
        <source>Unable to open %1</source>
        <translation>%1 kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Copying file to sftp server failed.</source>
        <translation>Das Kopieren der Datei auf den SFTP-Server ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Unable to close remote file.</source>
        <translation>Die entfernte Datei kann nicht geschlossen werden.</translation>
    </message>
    <message>
        <source>Remote file %1 does not exist.</source>
        <translation>Die entfernte Datei %1 existiert nicht.</translation>
    </message>
    <message>
        <source>The server is unknown. Do you trust the host key?</source>
        <translation>Der Server ist unbekannt. Vertrauen Sie dem Host-Schlüssel?</translation>
    </message>
    <message>
        <source>Public key hash: %1</source>
        <translation>Hash des öffentlichen Schlüssels: %1</translation>
    </message>
    <message>
        <source>The server did not answer in time, check preferences?</source>
        <translation>Der Server hat nicht rechtzeitig geantwortet, Einstellungen prüfen?</translation>
    </message>
    <message>
        <source>The server stopped answering; the transfer was abandoned.</source>
        <translation>Der Server antwortet nicht mehr; die Übertragung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The transfer was cancelled.</source>
        <translation>Die Übertragung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The server is busy with another computer&apos;s sync; the vault was saved here and will be uploaded at the next save.</source>
        <translation>Der Server ist mit der Synchronisierung eines anderen Rechners beschäftigt; der Tresor wurde hier gespeichert und wird beim nächsten Speichern hochgeladen.</translation>
    </message>
</context>
<context>
    <name>StrengthMeter</name>
    <message>
        <source>about %1 bits</source>
        <translation>etwa %1 Bit</translation>
    </message>
    <message>
        <source>Fair, about %1 bits</source>
        <translation>Mittel, etwa %1 Bit</translation>
    </message>
    <message>
        <source>Strong, about %1 bits</source>
        <translation>Stark, etwa %1 Bit</translation>
    </message>
    <message>
        <source>Weak, about %1 bits</source>
        <translation>Schwach, etwa %1 Bit</translation>
    </message>
    <message>
        <source>Password strength</source>
        <translation>Passwortstärke</translation>
    </message>
</context>
<context>
    <name>TagTree</name>
    <message>
        <source>All entries</source>
        <translation>Alle Einträge</translation>
    </message>
</context>
<context>
    <name>Totp</name>
    <message>
        <source>There is no one-time code secret.</source>
        <translation>Es gibt kein Geheimnis für den Einmalcode.</translation>
    </message>
    <message>
        <source>The one-time code is neither an otpauth://totp/ address nor a Base32 secret.</source>
        <translation>Der Einmalcode ist weder eine otpauth://totp/-Adresse noch ein Base32-Geheimnis.</translation>
    </message>
    <message>
        <source>The one-time code address has no secret.</source>
        <translation>Die Adresse des Einmalcodes enthält kein Geheimnis.</translation>
    </message>
    <message>
        <source>The one-time code secret is not valid Base32 (letters A to Z and digits 2 to 7).</source>
        <translation>Das Geheimnis des Einmalcodes ist kein gültiges Base32 (Buchstaben A bis Z und Ziffern 2 bis 7).</translation>
    </message>
    <message>
        <source>The one-time code algorithm must be SHA1, SHA256 or SHA512.</source>
        <translation>Der Algorithmus des Einmalcodes muss SHA1, SHA256 oder SHA512 sein.</translation>
    </message>
    <message>
        <source>A one-time code must have 6, 7 or 8 digits.</source>
        <translation>Ein Einmalcode muss 6, 7 oder 8 Ziffern haben.</translation>
    </message>
    <message>
        <source>The one-time code period must be a whole number of seconds above 0.</source>
        <translation>Die Gültigkeitsdauer des Einmalcodes muss eine ganze Zahl von Sekunden über 0 sein.</translation>
    </message>
</context>
<context>
    <name>VaultBackup</name>
    <message>
        <source>The vault could not be kept as a backup beside it, so nothing was imported.</source>
        <translation>Der Tresor konnte nicht als Sicherung daneben aufbewahrt werden, daher wurde nichts importiert.</translation>
    </message>
</context>
<context>
    <name>VaultSession</name>
    <message>
        <source>Unprotecting master passphrase failed.</source>
        <translation>Der Schutz der Master-Passphrase konnte nicht aufgehoben werden.</translation>
    </message>
    <message>
        <source>Protecting master passphrase failed.</source>
        <translation>Die Master-Passphrase konnte nicht geschützt werden.</translation>
    </message>
    <message>
        <source>The server&apos;s copy of the vault could not be opened; the local vault was used.</source>
        <translation>Die Kopie des Tresors auf dem Server konnte nicht geöffnet werden; der lokale Tresor wurde verwendet.</translation>
    </message>
    <message>
        <source>The server&apos;s copy of the vault is under another passphrase (changed on another computer?). It was not overwritten.</source>
        <translation>Die Kopie des Tresors auf dem Server hat eine andere Passphrase (auf einem anderen Computer geändert?). Sie wurde nicht überschrieben.</translation>
    </message>
    <message>
        <source>The record of what the server holds could not be written beside the vault.</source>
        <translation>Der Vermerk, was der Server enthält, konnte nicht neben den Tresor geschrieben werden.</translation>
    </message>
</context>
<context>
    <name>WordList</name>
    <message>
        <source>The word list %1 holds no words.</source>
        <translation>Die Wortliste %1 enthält keine Wörter.</translation>
    </message>
    <message>
        <source>The word list %1 holds more than %2 words.</source>
        <translation>Die Wortliste %1 enthält mehr als %2 Wörter.</translation>
    </message>
    <message>
        <source>The word list %1 cannot be read: %2</source>
        <translation>Die Wortliste %1 kann nicht gelesen werden: %2</translation>
    </message>
</context>
</TS>
