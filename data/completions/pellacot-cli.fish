# fish completion for pellacot-cli

complete -c pellacot-cli -s o -l output -r -F -d 'The output file (- writes standard output)'
complete -c pellacot-cli -s y -l overwrite -d 'Replace an existing output (and --excluded) file'
complete -c pellacot-cli -s f -l filter -r -f -k -a '(__fish_complete_suffix .flt)' -d 'Use this filter file instead of the default filter'
complete -c pellacot-cli -l item -x -d 'Add an item to the specific items and switch them on'
complete -c pellacot-cli -l no-doubles -d 'Switch the doubles filter off'
complete -c pellacot-cli -l longer -x -d 'Length limit N and switch it on'
complete -c pellacot-cli -l no-longer -d 'Switch the length limit off'
complete -c pellacot-cli -l no-header -d 'No "E-mail Address" header line (txt format)'
complete -c pellacot-cli -l separator -x -a '13\&10\t"line break (default)" 44\tcomma' -d 'Separator code (txt format)'
complete -c pellacot-cli -l csv -d 'Comma-separated values'
complete -c pellacot-cli -l excluded -r -F -d 'Also write the excluded addresses, one per line'
complete -c pellacot-cli -l known -r -F -d 'Leave out the addresses of this address book'
complete -c pellacot-cli -s c -l contacts -d 'Read the messages: address headers with their names'
complete -c pellacot-cli -s b -l bodies -d 'With --contacts, also addresses in the message texts'
complete -c pellacot-cli -s p -l people -d "Only the people the archive's owner corresponds with"
complete -c pellacot-cli -l me -x -d "An address of the archive's owner"
complete -c pellacot-cli -l sort -x -d 'The order of the contacts' -a '
    count\t"most messages first"
    recent\t"latest message first"
    name\t"by name"
    address\t"by address"'
complete -c pellacot-cli -l min-messages -x -d 'Only contacts named in at least N messages'
complete -c pellacot-cli -l after -x -d 'Only contacts with a message on or after DATE (YYYY-MM-DD)'
complete -c pellacot-cli -l before -x -d 'Only contacts with a message before DATE (YYYY-MM-DD)'
complete -c pellacot-cli -s F -l format -x -d 'The output format' -a '
    txt\t"address list with header and separator (default)"
    lines\t"one address per line"
    vcard\t"vCard contacts"
    vdir\t"a folder of vCard files, one card a file"
    csv-thunderbird\t"CSV for Thunderbird"
    csv-google\t"CSV for Google Contacts"
    csv-outlook\t"CSV for Outlook"
    mutt\t"mutt aliases"
    abook\t"abook addressbook file"
    json\tJSON'
complete -c pellacot-cli -s 0 -l null -d 'Addresses separated by NUL bytes (no header)'
complete -c pellacot-cli -s j -l jobs -x -d 'Scan on N threads'
complete -c pellacot-cli -s q -l quiet -d 'No progress and no summary'
complete -c pellacot-cli -s h -l help -d 'Show the options'
complete -c pellacot-cli -s V -l version -d 'Show the version'
