<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>AddGameDialog</name>
    <message>
        <source>Add Game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GAME TYPE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PLAYER MODE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Single</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADD GAME</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AddTableDialog</name>
    <message>
        <source>Edit Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Setup New Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update table information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter details to register a new table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TABLE NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>e.g. Table 05</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DEFAULT DURATION (OPTIONAL)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create Table</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppDialog</name>
    <message>
        <source>unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not saved: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppPhoneField</name>
    <message>
        <source>Phone Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3XX XXXXXXX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone number is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone number is too short (10 digits required)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone number is too long (10 digits required)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone number must be exactly 10 digits</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppUpdateDialog</name>
    <message>
        <source>Required Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>INSTALLED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NEW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WHAT&apos;S NEW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This update is required to continue using the app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Update</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AuthFooter</name>
    <message>
        <source>Authorized Personnel Only. © Tavrel club management software.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CanteenInventoryTab</name>
    <message>
        <source>Canteen Inventory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Products</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search anything...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search products...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADD NEW PRODUCT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SEARCH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Product Catalog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>products</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No products found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Product?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete &quot;%1&quot;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This action cannot be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>YES, DELETE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ClubSettingsTab</name>
    <message>
        <source>Club Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Club Identity &amp; Authentication</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GENERAL INFORMATION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADDRESS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current Logo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UPDATE SETTINGS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Security</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update your account password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update security PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dashboard PIN Lock</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Receipt Printer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN required to open Dashboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dashboard opens without PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updated successfully</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The logo is larger than 2 MB (%1 MB).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is not an image that can be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only PNG, JPEG or WebP images can be used as the logo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN Mismatch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New PIN and confirmation PIN do not match.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN must be 4 to 8 digits (0-9).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Missing Current PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter your current PIN.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signed-in Counters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See the counters signed in to this account and sign one out</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfirmAmountDialog</name>
    <message>
        <source>Cash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Khata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm Amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Calculated Bill:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PKR </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Payment for &lt;b&gt;%1&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter Final Amount to Charge:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Member assigned — choose cash or add to their khata.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Payment Method:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proceed to Payment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use at most two decimals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter an amount in rupees</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount cannot exceed PKR 10,000,000</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount must be greater than 0 to print receipt.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>Confirm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CountryPickerDialog</name>
    <message>
        <source>Search country</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CreateTableCard</name>
    <message>
        <source>Create Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADD A NEW UNIT TO LOUNGE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quick Registration</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CreateTableDialog</name>
    <message>
        <source>Create New Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unit Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>e.g. Table 05</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default Timer (Minutes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Standard time is 25 mins if left blank.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximum 10 characters allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timer is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimum duration is 5 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximum duration is 45 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos; already exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not add the table. Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CurrentPasswordDialog</name>
    <message>
        <source>Confirm E-mail Change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your current password to change the e-mail address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CURRENT PASSWORD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your current password</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DashboardDesktopLayout</name>
    <message>
        <source>Monitoring Grid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DashboardMobileLayout</name>
    <message>
        <source>Menu</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DashboardScreen</name>
    <message>
        <source>Active game is running. Please end all sessions before logout.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DashboardTabs</name>
    <message>
        <source>Coming soon.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAIN MANAGEMENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Table Control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tables</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Members &amp; Khata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OPERATIONS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Members</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Canteen Inventory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expense Tracker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Game History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DATA &amp; LOGS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pricing Rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Club Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACCOUNT</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeleteConfirm</name>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EditMemberDialog</name>
    <message>
        <source>Edit Member Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PHONE NUMBER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MANUAL BALANCE ADJUSTMENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use positive values for dues (Udhaar).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UPDATE PROFILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full name is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the member could not be stored</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExpenseDelegates</name>
    <message>
        <source>EXPENSE DETAIL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AMOUNT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BILLING DATE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SYNC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACTIONS</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExpenseDialog</name>
    <message>
        <source>Edit Expense</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log New Expense</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expense description</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>e.g. Electricity Bill</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DESCRIPTION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EXPENSE DETAIL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COST (PKR)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AMOUNT (PKR)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DATE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UPDATE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SAVE RECORD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount cannot exceed 10,000,000</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExpenseLedger</name>
    <message>
        <source>All Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Today</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This Week</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This Month</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TOTAL: PKR </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExpenseTrackerTab</name>
    <message>
        <source>Club Expenses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search anything...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search expenses...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADD EXPENSE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SEARCH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expense Logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No expenses found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Expense?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete &quot;%1&quot;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This action cannot be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ForgotPasswordScreen</name>
    <message>
        <source>Enter your email and we&apos;ll send you a reset link.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SEND RESET LINK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If an account with that email exists, a password reset link has been sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Something went wrong. Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back to Login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your registered email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>owner@yourclub.com</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forgot Password?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EMAIL ADDRESS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email Sent!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check your spam folder if you don&apos;t see it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recover Your Account Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RECOVER YOUR CLUB ACCOUNT WITH EMAIL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GameHistoryTab</name>
    <message>
        <source>Session Histories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Game Logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search anything...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search sessions...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SEARCH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh (F5)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filtered Game Sessions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filtered Sessions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TOTAL: PKR </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PKR </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Game Still Running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This game is currently active on the table. Stop the game first, then you can delete it from history.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Got it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot Delete Session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A game settled on khata cannot be deleted; correct the member&apos;s balance first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete &quot;%1&quot; session?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(%1 games)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Session?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This action cannot be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>YES, DELETE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 games deleted; %3 not: %4</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HistoryCardDelegate</name>
    <message>
        <source>LOCAL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HistoryDelegates</name>
    <message>
        <source>Details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HistoryFilter</name>
    <message>
        <source>All Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Today</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This Week</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This Month</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Tables</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Table #%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HistoryRowDelegate</name>
    <message>
        <source>TABLE / TYPE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MODE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DURATION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SESSION TOTAL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DATE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STATUS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SYNC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACTION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PAID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UNPAID</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HistoryTicketDialog</name>
    <message>
        <source>Ticket Details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Price</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Canteen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TOTAL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PAID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UNPAID</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InventoryDialog</name>
    <message>
        <source>Canteen Inventory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add items consumed during this session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add to Bill</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No canteen items found.
Add items from Dashboard → Canteen Inventory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PKR %1 each</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OUT OF STOCK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stock: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rs %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Canteen Total</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PKR </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add to Bill  •  PKR </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KhataText</name>
    <message>
        <source>N/A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PKR %1 PENDING</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CLEARED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PKR %1 Credit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LedgerDialog</name>
    <message>
        <source>Member Ledger: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manage account history and payments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COLLECT PAYMENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter cash amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RECEIVE CASH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent Transactions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No transactions yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current Balance: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A payment for this member is already being recorded. Please wait.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Payment requires internet connection</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LedgerEntryDelegate</name>
    <message>
        <source>DATE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DESCRIPTION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AMOUNT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BALANCE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LiveSessionBadge</name>
    <message>
        <source>LIVE SESSION</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginScreen</name>
    <message>
        <source>CONTINUE TO DASHBOARD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>owner@yourclub.com</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Management System for Modern Clubs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Live Table Monitoring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full Game History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Member &amp; Khata Management</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welcome back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in to your club dashboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SIGN IN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forgot Password?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LogoUploadField</name>
    <message>
        <source>CLUB IDENTITY LOGO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG, JPG accepted · max 2 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not open gallery: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainShell</name>
    <message>
        <source>Active game running.
Please end all sessions before closing app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot minimize while games are active.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MemberDelegates</name>
    <message>
        <source>Ledger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MEMBER INFO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PHONE NUMBER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACCOUNT STATUS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SYNC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACTIONS</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MembersDialog</name>
    <message>
        <source>Assign Member</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a member for this session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assign</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Members</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No members found.
Add members from Dashboard → Members &amp; Khata.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No phone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Udhar: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> has existing udhar of PKR </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MembersTab</name>
    <message>
        <source>Club Members</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Member Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search anything...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search members...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>REGISTER NEW MEMBER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Member</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Members</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>members</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No members found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the member could not be stored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This member is no longer in the directory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove &quot;%1&quot; from the directory?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This action cannot be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Member?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This member has unsettled games.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This member has khata pending.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MigrateDeleteDialog</name>
    <message>
        <source>Migrate Data Before Deleting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleting &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This table has game history records. Select a target table below — all session data will be moved to it before deletion.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select target table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Migrate &amp; Delete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MonitoringChips</name>
    <message>
        <source>Offline: %1 changes waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A sync is already running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync finished: %1 changes still waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All changes synced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send changes to the club service and fetch its copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Latest from the synchronisation:
• </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MonitoringPage</name>
    <message>
        <source>Monitoring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Live tables.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MonitoringScreen</name>
    <message>
        <source>Register</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dashboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All tables are already running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select table to start game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End Game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select table to stop session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No active games running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Product</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select table to add product</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The game on that table has ended; items not added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Member</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select table to add member</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No tables available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select table to view history</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NavItem</name>
    <message>
        <source>More</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NavigationDrawer</name>
    <message>
        <source>Monitoring Grid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OverviewFigures</name>
    <message>
        <source>Deleted table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>N/A</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OverviewTab</name>
    <message>
        <source>Dashboard Overview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Live</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updated now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TODAY&apos;S SALES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TOTAL TABLES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PRICE LISTS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tables</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Price Lists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsynced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent Sessions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TABLE INFO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DURATION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AMOUNT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No sessions yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top Tables</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By earnings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No data yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pro Tip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Focus on high-performing tables and analyze what makes them successful.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welcome back, here&apos;s what&apos;s happening in your club today.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Here&apos;s what&apos;s happening today.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All synced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 unsynced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last %1 games played</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PasswordField</name>
    <message>
        <source>Show password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PendingKhataDialog</name>
    <message>
        <source>Khata Pending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> still has a pending balance.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please clear </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> before deleting this member.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OUTSTANDING BALANCE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear Khata</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PinVerificationScreen</name>
    <message>
        <source>Too many wrong PINs. Try again in %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back to Monitoring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Owner Dashboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your %1-digit PIN to access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🔒 PIN is required to access Owner Dashboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect PIN. Try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Something went wrong. Try again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PricingDelegates</name>
    <message>
        <source> Rs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GAME CATEGORY / TYPE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PRICE/RATE (PKR)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SYNC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MANAGEMENT</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PricingFormDialog</name>
    <message>
        <source>Edit Pricing Rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Define New Pricing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GAME TYPE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Game Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GAME PRICE (PKR)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BILLING TYPE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select a game type.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PricingRuleSelector</name>
    <message>
        <source>No pricing rules found</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PricingRules</name>
    <message>
        <source>Fixed (Full Game)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Per Minute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (Already Added)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PricingRulesTab</name>
    <message>
        <source>Game Pricing Rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pricing List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search anything...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search pricing...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADD NEW PRICELIST</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Rate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operational Rates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>plans</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No pricing rules added yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 ACTIVE RATES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 ACTIVE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No pricing rules match &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the price rule could not be stored</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProductCatalog</name>
    <message>
        <source>Drinks &amp; Beverages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Food / Snacks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Smoking Items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Equipment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accessories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other Items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SKU: #PRD-%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 ITEMS IN STOCK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProductDelegates</name>
    <message>
        <source>LOW STOCK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 pcs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PRODUCT INFO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CATEGORY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UNIT PRICE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STOCK QTY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SYNC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MANAGEMENT</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProductDialog</name>
    <message>
        <source>Update: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Register New Item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Product name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter product name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PRODUCT NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COST (PKR)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UNIT COST (PKR)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STOCK QTY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>INITIAL QTY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CATEGORY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UPDATE ITEM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SAVE TO INVENTORY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cost cannot exceed 10,000,000</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stock cannot exceed 999,999</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>the product could not be stored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the expense could not be stored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sessions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No sessions found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FULL NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>e.g. Ali Ahmed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> pricing rule?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This action cannot be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Pricelist?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>YES, DELETE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Price cannot exceed 10,000,000</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a valid price.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the club logo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images (*.png *.jpg *.jpeg *.webp)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a valid phone number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone number is too long</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone number is too short</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReceiptPrinterSection</name>
    <message>
        <source>This run prints to %1, set with --printer; it wins over the setting below, which applies when the program starts without it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PRINTER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None (receipts go to the log)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network printer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device (USB)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PRINTER ADDRESS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PORT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DEVICE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Printer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Test Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the printer&apos;s address, for example 192.168.1.50.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The port must be a number from 1 to 65535.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a printer address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the full path of the printer device, for example /dev/usb/lp0.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Receipts will print to %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Receipts will be written to the log only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending a test page to %1…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test page sent to %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No printer is set: the test page was written to the log.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last print: nothing printed in this run yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last print: %1 at %2 — printed (%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last print: %1 at %2 — failed: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No receipt printer in this window.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordFormDialog</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordHeader</name>
    <message>
        <source>Home</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh (F5)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordPaint</name>
    <message>
        <source>Synced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordTable</name>
    <message>
        <source>Showing 1 to %1 of %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RegisterMemberDialog</name>
    <message>
        <source>Register New Member</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add to Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter member details to manage their khata &amp; history.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PHONE (WHATSAPP)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>REGISTER MEMBER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full name is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone number is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phone number is too short (10 digits required)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RememberMeRow</name>
    <message>
        <source>Keep me logged in</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SecretUpdateDialog</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SelectTableDialog</name>
    <message>
        <source>Table %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SessionHistoryDialog</name>
    <message>
        <source>Session Games</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No games yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Single</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PKR </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total: PKR </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SessionReceiptDialog</name>
    <message>
        <source>Session Completed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Receipt</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ShortcutHelpDialog</name>
    <message>
        <source>⌨  Keyboard Shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End Game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Product</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Member</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dashboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Price</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SignedInCountersDialog</name>
    <message>
        <source>Signed-in Counters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The counters signed in to this club&apos;s account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not load the signed-in counters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No counter is signed in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an unknown address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This counter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signed in from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signed in %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last used %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign Out Counter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That counter will have to sign in again before it can sync. Sign it out?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Counter signed out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Something went wrong</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SignupScreen</name>
    <message>
        <source>Username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>johndoe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>owner@yourclub.com</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snooker Club Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Green Baize Snooker Club</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Club Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Street Address, City</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CREATE MY ACCOUNT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Online sign-up is not available yet. Please contact support to open a club account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Your Digital Club Journey Today</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Join Tavrel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create your club account to get started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create your club account</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SyncButton</name>
    <message>
        <source>Send changes to the club service and fetch its copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SYNCING...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SYNCED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SYNC (%1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SyncChip</name>
    <message>
        <source> (and %1 more: see the sync button&apos;s tip)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Syncing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Syncing...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Synced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> · %1 refused</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TableCard</name>
    <message>
        <source>GAME TYPE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PLAYER MODE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Single</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>START (F1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>History (Ctrl+H)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session Games</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STOP GAME (F2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+ Game (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cost: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rate: PKR </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Canteen: PKR %1 (%2 items)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inventory (Ctrl+P)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inventory (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Members (Ctrl+M)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TableControlTab</name>
    <message>
        <source>Club Tables</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manage Tables</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search anything...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search tables...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADD NEW TABLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Table Inventory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>entries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No tables added yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No tables match &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the table could not be stored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 currently has an active game</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot delete %1 while game is active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot Delete Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>At least one table must exist in the club. Add another table before deleting this one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Got it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot delete %1: a game is running on it at another counter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The games of %1 could not be moved; nothing was deleted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The games were moved to %1, but %2 could not be removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1 already exists&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Table name is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max 10 characters allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimum duration is 5 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximum duration is 45 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> mins</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TableDelegates</name>
    <message>
        <source>ACTIVE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>✓ Synced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⏳ Pending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IDENTITY / NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GAME DURATION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SYNC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACTIONS</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TableGame</name>
    <message>
        <source>the game could not be saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Game not started: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Game not stopped: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the sale could not be saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the canteen is not available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Items not added: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TableHistoryDialog</name>
    <message>
        <source>Session History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent sessions for </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No sessions found for this table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SESSION DETAILS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>END TIME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DURATION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AMOUNT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>✕  Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View Full History  →</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rs </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ThermalReceiptPreviewDialog</name>
    <message>
        <source>Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Receipt Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DEBUG MODE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TicketDetailsDialog</name>
    <message>
        <source>Ticket Details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PKR </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Qty: %1 × %2 = %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TOTAL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnpaidGamesPanel</name>
    <message>
        <source>Already settled at another counter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No unpaid games</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Merge into Ticket</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unpaid Sessions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🎫 Ticket #%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PKR </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>👤 %1 member(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🍔 %1 items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not create the ticket. Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ticket Created: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Payment failed: %1&apos;s khata was not updated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Payment failed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnpaidTickets</name>
    <message>
        <source>Table #%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdatePasswordDialog</name>
    <message>
        <source>Update Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CURRENT PASSWORD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NEW PASSWORD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CONFIRM PASSWORD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Passwords do not match</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password updated successfully</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Something went wrong</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdatePinDialog</name>
    <message>
        <source>Update Security PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CURRENT PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter current PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NEW PIN (4 TO 8 DIGITS)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter new PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CONFIRM PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm new PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No PIN is set yet: choose one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected error: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>✅ PIN updated successfully</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN Update Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Something went wrong</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WelcomeScreen</name>
    <message>
        <source>Management System for Modern Snooker Clubs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login to Dashboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Management System for Modern Clubs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Live Monitoring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Track all tables in real time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Billing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Smart per-minute billing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Member Khata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Track credit &amp; history</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>📊 Live Monitoring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>💳 Auto Billing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>👥 Member Khata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>📈 Reports</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
